// Stages 1 and 2 of the upload, end to end through uploadRun: the statements both databases receive, the web
// table zaci afterwards and the canteen marks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/as_ordinary_user.h"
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

// A diner's name with a lone line feed and a lone carriage return reaches the web byte for byte, through the trace
// file of stage 1 and the UPDATE of stage 2.
TEST_F(UploadTest, DinersLineBreaksArriveUnchanged) {
  start(std::string(openSkola) + "INSERT INTO zaci VALUES ('60418273', 301, 'old', 'old', 'old', 'old');",
        "INSERT INTO dba.kqzaci VALUES (1, 300, 'a' + CHAR(10) + 'b' + CHAR(13) + 'c', '1.A', 'ZS', 'h', NULL, "
        "'2024-01-10 08:00:00')\n"
        "INSERT INTO dba.kqzaci VALUES (2, 301, CHAR(13) + 'd' + CHAR(10), '1.A', 'ZS', 'h', '2024-01-01 00:00:00', "
        "'2024-01-05 00:00:00')\n");

  EXPECT_EQ(runUpload(), "");

  EXPECT_EQ(web.query("SELECT ID, HEX(JMENO) FROM zaci WHERE ICO = '60418273' ORDER BY ID"),
            "300|610A620D63\n301|0D640A\n");
}

// A diner's name longer than the web's column: stage 1 stops before its first web write and names the diner.
TEST_F(UploadTest, DinerNameTooLongForTheWebStopsTheStageBeforeItsFirstWrite) {
  start(std::string(openSkola) + "INSERT INTO zaci VALUES ('60418273', 126, 'Starý', '6.B', 'ZS2', 'x');",
        // The canteen's name column is wider than the web's (40).
        "DROP TABLE dba.kqzaci CREATE TABLE dba.kqzaci (ident int NOT NULL PRIMARY KEY, id int NULL, "
        "jmeno varchar(60) NULL, trida varchar(10) NULL, skupina varchar(10) NULL, heslo varchar(20) NULL, "
        "PRECTENO datetime NULL, DATCAS datetime NULL)\n"
        "INSERT INTO dba.kqzaci VALUES (1, 125, 'Nováková Jana', '5.A', 'ZS1', 'h1', NULL, '2024-01-10 08:00:00')\n"
        "INSERT INTO dba.kqzaci VALUES (2, 126, 'Svatopluk Maria Josefína z Lichtenštejnů Ó', '6.B', 'ZS2', 'x', "
        "NULL, '2024-01-10 08:00:00')\n");

  EXPECT_EQ(
      runUpload(),
      "Etapa \"noví strávníci\": tyto texty z databáze jídelny jsou delší, než pojmou sloupce webové tabulky zaci:\n"
      "strávník 126 (Svatopluk Maria Josefína z Lichtenštejnů Ó): sloupec JMENO pojme 40 znaků, hodnota jich "
      "má 42\n"
      "Z této etapy nebylo na web nic odesláno. Texty zkraťte v programu jídelny, nebo ať poskytovatel webové "
      "služby rozšíří sloupce; potom spusťte odeslání znovu."
      "\nOdesílání skončilo v první etapě „noví strávníci“: žádná etapa se nedokončila, příští odeslání dat "
      "začne znovu od ní.");
  EXPECT_EQ(joinLines(webStatements()), "select * from skola WHERE ICO='60418273'\n") << "no web write";
  EXPECT_EQ(web.query("SELECT ID, JMENO FROM zaci ORDER BY ID"), "126|Starý\n");
  EXPECT_EQ(canteen->query("SELECT count(*) AS n FROM dba.kqzaci WHERE PRECTENO IS NULL"), "n\n2\n") << "none marked";
  EXPECT_EQ(workDirFiles(), std::vector<std::string>{});
}

// Stage 1 writes its trace file before it deletes anything: a working folder it cannot write to sends nothing, and
// a diner being resent keeps its web row.
TEST_F(UploadTest, UnwritableWorkingFolderLeavesAResentDinerOnTheWeb) {
  start(std::string(openSkola) + "INSERT INTO zaci VALUES ('60418273', 126, 'Starý', '6.B', 'ZS2', 'x');",
        "INSERT INTO dba.kqzaci VALUES (2, 126, 'Nový', '6.B', 'ZS2', 'x', NULL, '2024-01-10 08:00:00')\n");
  std::filesystem::permissions(
      workDir.path(),
      std::filesystem::perms::owner_write | std::filesystem::perms::group_write | std::filesystem::perms::others_write,
      std::filesystem::perm_options::remove);
  std::string error;
  {
    AsOrdinaryUser user;
    error = runUpload();
  }
  std::filesystem::permissions(workDir.path(), std::filesystem::perms::owner_write, std::filesystem::perm_options::add);

  EXPECT_EQ(error,
            "Cannot create file \"a1z12.txt\". Permission denied\nOdesílání skončilo v první etapě „noví strávníci“: "
            "žádná etapa se nedokončila, příští odeslání dat začne znovu od ní.");
  EXPECT_EQ(joinLines(webStatements()), "select * from skola WHERE ICO='60418273'\n") << "no web write";
  EXPECT_EQ(web.query("SELECT ID, JMENO FROM zaci WHERE ICO = '60418273'"), "126|Starý\n");
}

}  // namespace
