// Stages 1 and 2 of the upload, end to end through uploadRun: the statements both databases receive, the web
// table zaci afterwards and the canteen marks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/upload_fixture.h"

namespace {

const char* const openSkola =
    "INSERT INTO skola (ICO, poslzmena, precteno) VALUES "
    "('60418273', '2024-01-01 10:00:00', '2024-01-01 10:00:00');";

std::vector<std::string> firstOf(const std::vector<std::string>& all, size_t count) {
  return std::vector<std::string>(all.begin(), all.begin() + std::min(count, all.size()));
}

TEST_F(UploadTest, DinersNewAndCorrected) {
  start(std::string(openSkola) +
            "INSERT INTO zaci VALUES ('60418273', 126, 'starý', 'x', 'x', 'x'),"
            " ('11111111', 125, 'Jiná škola', '1.A', 'ZS', 'p'),"
            " ('60418273', 127, 'Cermak', '7.C', 'ZS1', 'old'),"
            " ('60418273', 128, 'Dvorak', '8.D', 'ZS1', 'h4');",
        // 1 and 2 never sent (126 is on the web already: a resend), 3 changed since sent, 4 up to date.
        "INSERT INTO dba.kqzaci VALUES (1, 125, 'Nováková Jana', '5.A', 'ZS1', 'heslo1', NULL, '2024-01-10 08:00:00')\n"
        "INSERT INTO dba.kqzaci VALUES (2, 126, 'O''Neil Petr', '6.B', 'ZS2', 'x', NULL, '2024-01-10 08:00:00')\n"
        "INSERT INTO dba.kqzaci VALUES (3, 127, 'Čermák Jiří', '7.C', 'ZS1', 'h3', '2024-01-01 00:00:00', "
        "'2024-01-05 00:00:00')\n"
        "INSERT INTO dba.kqzaci VALUES (4, 128, 'Dvořák Aleš', '8.D', 'ZS1', 'h4', '2024-01-06 00:00:00', "
        "'2024-01-05 00:00:00')\n");

  EXPECT_EQ(runUpload(), "");

  const std::vector<std::string> expectedWeb = {
      "select * from skola WHERE ICO='60418273'",
      // stage 1: the deletion script, committed before the insert script
      "START TRANSACTION",
      "SET @ted=NOW()",
      "DELETE from zaci WHERE ICO='60418273' and id=125",
      "DELETE from zaci WHERE ICO='60418273' and id=126",
      "commit",
      "START TRANSACTION",
      "SET @ted=NOW()",
      "INSERT into zaci (ICO,ID,JMENO,TRIDA,SKUPINA,HESLO) values\r\n"
      "('60418273',125,'Nováková Jana','5.A','ZS1','heslo1')\r\n"
      ",\r\n"
      "('60418273',126,'O''Neil Petr','6.B','ZS2','x')",
      "commit",
      // stage 2
      "START TRANSACTION",
      "SET @ted=NOW()",
      "UPDATE zaci SET  JMENO='Čermák Jiří' ,TRIDA='7.C' ,SKUPINA='ZS1' ,HESLO='h3' WHERE ICO='60418273' and id=127",
      "commit",
  };
  EXPECT_EQ(joinLines(firstOf(webStatements(), expectedWeb.size())), joinLines(expectedWeb));

  const std::vector<std::string> expectedCanteen = {
      "select GETDATE() as ted",
      "select * from dba.kqzaci WHERE PRECTENO IS NULL",
      "UPDATE dba.kqzaci SET PRECTENO='<time>' WHERE ident=1",
      "UPDATE dba.kqzaci SET PRECTENO='<time>' WHERE ident=2",
      "select GETDATE() as ted",
      "select * from dba.kqzaci WHERE PRECTENO<DATCAS",
      "UPDATE dba.kqzaci SET PRECTENO='<time>' WHERE ident=3",
  };
  EXPECT_EQ(joinLines(firstOf(canteenStatements(), expectedCanteen.size())), joinLines(expectedCanteen));
  // Stage 1's two markings travelled in one batch.
  EXPECT_EQ(canteenBatches().at(2),
            "SET XACT_ABORT ON;\r\nUPDATE dba.kqzaci SET PRECTENO='<time>' WHERE ident=1;\r\n"
            "UPDATE dba.kqzaci SET PRECTENO='<time>' WHERE ident=2");

  // The resent diner once, with the canteen's values; the other school's 125 untouched; 128 not sent.
  EXPECT_EQ(web.query("SELECT ICO, ID, JMENO, TRIDA, SKUPINA, HESLO FROM zaci ORDER BY ICO, ID"),
            "11111111|125|Jiná škola|1.A|ZS|p\n"
            "60418273|125|Nováková Jana|5.A|ZS1|heslo1\n"
            "60418273|126|O'Neil Petr|6.B|ZS2|x\n"
            "60418273|127|Čermák Jiří|7.C|ZS1|h3\n"
            "60418273|128|Dvorak|8.D|ZS1|h4\n");
  EXPECT_EQ(canteen->query("SELECT ident FROM dba.kqzaci WHERE PRECTENO > '2025-01-01' ORDER BY ident"),
            "ident\n1\n2\n3\n");
  EXPECT_EQ(canteen->query("SELECT PRECTENO FROM dba.kqzaci WHERE ident = 4"), "PRECTENO\n2024-01-06 00:00:00.000\n");
  EXPECT_EQ(workDirFiles(), std::vector<std::string>{});
}

// Texts a diner may hold arrive on the web exactly as the canteen has them, through the INSERT of stage 1 and
// the UPDATE of stage 2.
TEST_F(UploadTest, DinersHostileTexts) {
  start(std::string(openSkola) + "INSERT INTO zaci VALUES ('60418273', 201, 'old', 'old', 'old', 'old');",
        "INSERT INTO dba.kqzaci VALUES (1, 200, 'O''Brien \"Ř\" \\ Žluťoučký\\', 'a;b', '\\''', '--x#/*', NULL, "
        "'2024-01-10 08:00:00')\n"
        "INSERT INTO dba.kqzaci VALUES (2, 201, 'ěščřžýáíé\\n''), (''x', ''';--', '\\\\', '\"', "
        "'2024-01-01 00:00:00', '2024-01-05 00:00:00')\n");

  EXPECT_EQ(runUpload(), "");

  EXPECT_EQ(web.query("SELECT ID, JMENO, TRIDA, SKUPINA, HESLO FROM zaci ORDER BY ID"),
            "200|O'Brien \"Ř\" \\ Žluťoučký\\|a;b|\\'|--x#/*\n"
            "201|ěščřžýáíé\\n'), ('x|';--|\\\\|\"\n");
  EXPECT_EQ(canteen->query("SELECT ident FROM dba.kqzaci WHERE PRECTENO > '2025-01-01' ORDER BY ident"),
            "ident\n1\n2\n");
}

}  // namespace
