// Stage 3 of the upload, end to end through uploadRun: the history window counted from today, the script the
// web receives, the day texts and the trace file "a1p.txt".
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/date_time.h"
#include "support/upload_fixture.h"

namespace {

// The statements of stage 3 among all the run sent: from its "delete from prehled" to the commit after it,
// with the "START TRANSACTION" and "SET @ted=NOW()" before it.
std::vector<std::string> stage3Of(const std::vector<std::string>& all) {
  // The scan starts at 2 because the slice takes the two statements before the delete; a delete at
  // index 0 or 1 is passed over.
  for (size_t i = 2; i < all.size(); ++i) {
    if (all[i].rfind("delete from prehled", 0) != 0) continue;
    size_t end = i;
    while (end < all.size() && all[end] != "commit") ++end;
    return std::vector<std::string>(all.begin() + i - 2, all.begin() + std::min(end + 1, all.size()));
  }
  // No delete at all gives an empty slice, so the comparison fails and prints the whole expected
  // script.
  return {};
}

TEST_F(UploadTest, ServingsHistoryWindowAndDayTexts) {
  // The canteen query below selects datum > '2015-11-30', so a serving dated exactly on the bound
  // stays out.
  setClockForTesting(encodeDateTime({2015, 12, 21, 10, 30, 0, 0}));  // bound: 2015-11-30
  // Web side: a stale row of this school and a row of another school that must survive. Canteen
  // side: a serving on the bound, one inside the window, one with an apostrophe in its ID and NULL
  // JINE and STAV, and one with a time of day.
  start(
      "INSERT INTO skola (ICO) VALUES ('60418273');"
      "INSERT INTO prehled (ICO, ID, JIDLO, DATUM, JINE, STAV) VALUES "
      "('60418273', 'old', '1', '2015-11-01', '', 'V'), ('11111111', '125', '1', '2015-11-01', '', 'V');",
      "INSERT INTO dba.kqprehled VALUES ('125', '1', '2015-11-30 00:00:00', '', 'V')\n"
      "INSERT INTO dba.kqprehled VALUES ('125', '1', '2015-12-01 00:00:00', '', 'V')\n"
      "INSERT INTO dba.kqprehled VALUES ('O''Neil', '2', '2015-12-06 00:00:00', NULL, NULL)\n"
      "INSERT INTO dba.kqprehled VALUES ('127', '1', '2015-12-07 11:45:00', 'A', 'V')\n");

  // An empty result means the run ended without an error message.
  EXPECT_EQ(runUpload(), "");

  // Only this school's rows are deleted. The serving dated 30.11. is absent. 'O''Neil' keeps its
  // apostrophe doubled, and NULLs go out as ''. 11:45 is dropped from the date. Rows are joined by
  // "\r\n,\r\n". There is one dentx update per weekday number, 1 to 6 and then 0.
  const std::vector<std::string> expected = {
      "START TRANSACTION",
      "SET @ted=NOW()",
      "delete from prehled WHERE ICO='60418273'",
      "INSERT into prehled (ICO,ID,JIDLO,DATUM,JINE,STAV) VALUES \r\n"
      "('60418273','125','1','2015-12-01','','V')\r\n"
      ",\r\n"
      "('60418273','O''Neil','2','2015-12-06','','')\r\n"
      ",\r\n"
      "('60418273','127','1','2015-12-07','A','V')",
      "update prehled set dentx=CONCAT(DATE_FORMAT(datum,\"%d.%m.%y\"),\" pondělí\") where DATE_FORMAT(datum,\"%w\")=1 "
      "and ico='60418273'",
      "update prehled set dentx=CONCAT(DATE_FORMAT(datum,\"%d.%m.%y\"),\" úterý\") where DATE_FORMAT(datum,\"%w\")=2 "
      "and ico='60418273'",
      "update prehled set dentx=CONCAT(DATE_FORMAT(datum,\"%d.%m.%y\"),\" středa\") where DATE_FORMAT(datum,\"%w\")=3 "
      "and ico='60418273'",
      "update prehled set dentx=CONCAT(DATE_FORMAT(datum,\"%d.%m.%y\"),\" čtvrtek\") where DATE_FORMAT(datum,\"%w\")=4 "
      "and ico='60418273'",
      "update prehled set dentx=CONCAT(DATE_FORMAT(datum,\"%d.%m.%y\"),\" pátek\") where DATE_FORMAT(datum,\"%w\")=5 "
      "and ico='60418273'",
      "update prehled set dentx=CONCAT(DATE_FORMAT(datum,\"%d.%m.%y\"),\" sobota\") where DATE_FORMAT(datum,\"%w\")=6 "
      "and ico='60418273'",
      "update prehled set dentx=CONCAT(DATE_FORMAT(datum,\"%d.%m.%y\"),\" neděle\") where DATE_FORMAT(datum,\"%w\")=0 "
      "and ico='60418273'",
      "update prehled set TEXT_A=\"jídlo\", TEXT_B=\"jídlo\" where ico='60418273'",
      "commit",
  };
  EXPECT_EQ(joinLines(stage3Of(webStatements())), joinLines(expected));

  const std::vector<std::string> batches = canteenBatches();
  EXPECT_NE(std::find(batches.begin(), batches.end(), "select * from dba.kqprehled\r\n where datum > '2015-11-30'"),
            batches.end())
      << joinLines(batches);

  // The other school's row is untouched and keeps NULL texts. The stale 'old' row is gone. dentx
  // is dd.mm.yy plus the day name, for example 1.12.2015 gives "01.12.15 úterý".
  EXPECT_EQ(
      web.query("SELECT ICO, ID, JIDLO, DATUM, JINE, STAV, dentx, TEXT_A, TEXT_B FROM prehled ORDER BY ICO, DATUM"),
      "11111111|125|1|2015-11-01||V|NULL|NULL|NULL\n"
      "60418273|125|1|2015-12-01||V|01.12.15 úterý|jídlo|jídlo\n"
      "60418273|O'Neil|2|2015-12-06|||06.12.15 neděle|jídlo|jídlo\n"
      "60418273|127|1|2015-12-07|A|V|07.12.15 pondělí|jídlo|jídlo\n");
  // The run leaves no file behind in the working directory.
  EXPECT_EQ(workDirFiles(), std::vector<std::string>{});
}

// A meal text longer than the web's column stops the stage before its first web write, naming the serving.
TEST_F(UploadTest, ServingsHistoryMealTooLongForTheWebNamesTheServing) {
  setClockForTesting(encodeDateTime({2015, 12, 21, 10, 30, 0, 0}));
  // "polévka a řízek" has 15 characters, which the recreated canteen column (20) holds but the
  // web's JIDLO (10) does not.
  start(
      "INSERT INTO skola (ICO) VALUES ('60418273');"
      "INSERT INTO prehled (ICO, ID, JIDLO, DATUM) VALUES ('60418273', 'old', '1', '2015-11-01');",
      // The canteen's meal column is wider than the web's (10).
      "DROP TABLE dba.kqprehled CREATE TABLE dba.kqprehled (ID varchar(10) NULL, jidlo varchar(20) NULL, "
      "DATUM datetime NULL, JINE varchar(10) NULL, STAV varchar(10) NULL)\n"
      "INSERT INTO dba.kqprehled VALUES ('125', 'polévka a řízek', '2015-12-01 00:00:00', '', 'V')\n");

  // The message names the serving by diner ID, date and meal, with the column's limit and the
  // value's length. It then says the run stopped in stage 3 of 9.
  EXPECT_EQ(runUpload(),
            "Etapa \"historie výdejů\": tyto texty z databáze jídelny jsou delší, než pojmou sloupce webové tabulky "
            "prehled:\n"
            "výdej strávníka 125 dne 1.12.2015, jídlo polévka a řízek: sloupec JIDLO pojme 10 znaků, hodnota jich "
            "má 15\n"
            "Z této etapy nebylo na web nic odesláno. Texty zkraťte v programu jídelny, nebo ať poskytovatel webové "
            "služby rozšíří sloupce; potom spusťte odeslání znovu."
            "\nOdesílání skončilo v etapě „historie výdejů“ (3. z 9): předchozí etapy jsou na internetu zapsané, tuto "
            "a další odešle příští odeslání dat.");
  // Only the stale row remains, so not even the stage's delete reached the web.
  EXPECT_EQ(web.query("SELECT ID, DATUM FROM prehled"), "old|2015-11-01\n");
  EXPECT_EQ(workDirFiles(), std::vector<std::string>{});
}

}  // namespace
