// Stages 4 and 5 of the upload, end to end through uploadRun: the orders window counted from the view's newest
// day, and the ordering deadlines computed day by day backwards over weekends.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/date_time.h"
#include "support/upload_fixture.h"

namespace {

// Keeps the statements that begin with the prefix, in their order; rfind at position 0 can match
// only at the start.
std::vector<std::string> startingWith(const std::vector<std::string>& all, const std::string& prefix) {
  std::vector<std::string> found;
  std::copy_if(all.begin(), all.end(), std::back_inserter(found),
               [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
  return found;
}

// Each day is the Monday's day number plus 0 to 4, padded to two digits, with no carry into the
// next month, so the Monday must leave four more days in its month; every row has an empty JINE,
// which makes the day ordinary.
std::string ordinaryWeek(const std::string& monday)  // five ordinary days from a Monday "2024-02-0d"
{
  std::string sql;
  for (int d = 0; d < 5; ++d) {
    const int day = std::stoi(monday.substr(8)) + d;
    sql += "INSERT INTO dba.kqobjed VALUES ('125', '1', '" + monday.substr(0, 8) + (day < 10 ? "0" : "") +
           std::to_string(day) + "', '', '1')\n";
  }
  return sql;
}

// The newest day is Friday 2024-02-16; ordinary days run Monday to Friday from Monday 2024-02-05. Today lies a
// month later, so a window counted from today would send nothing.
TEST_F(UploadTest, OrdersWindowAndDeadlines) {
  setClockForTesting(encodeDateTime({2024, 3, 20, 9, 0, 0, 0}));
  // The web holds one old order of this school and one order of another school; the canteen holds
  // two ordinary weeks plus four edge rows.
  start(
      "INSERT INTO skola (ICO) VALUES ('60418273');"
      "INSERT INTO objed (ICO, ID, DATUM) VALUES ('60418273', 'old', '2024-01-01'), ('11111111', '125', '2024-02-12');",
      ordinaryWeek("2024-02-05") + ordinaryWeek("2024-02-12") +
          "INSERT INTO dba.kqobjed VALUES ('125', '1', '2024-02-02', 'X', '1')\n"      // the bound's day: not sent
          "INSERT INTO dba.kqobjed VALUES ('125', '1', '2024-02-03', 'X', '1')\n"      // sent; not ordinary
          "INSERT INTO dba.kqobjed VALUES ('126', '2', '2024-02-10', 'S', '2')\n"      // Saturday, not ordinary
          "INSERT INTO dba.kqobjed VALUES ('127', '1', '2024-02-11', NULL, NULL)\n");  // Sunday, not ordinary

  EXPECT_EQ(runUpload(), "");

  const std::vector<std::string> all = webStatements();
  // DATUM_UZ is the latest ordinary day before the date and DATUM_UZ2 the day before that: Monday
  // 2024-02-12 reaches back over the weekend rows to Friday 2024-02-09, then 2024-02-08. Monday
  // 2024-02-05 has no ordinary day before it and gets the previous day, 2024-02-04. Only the
  // twelve days from 2024-02-05 get a deadline, so 2024-02-03 keeps NULL.
  const std::vector<std::string> expectedDeadlines = {
      "UPDATE objed SET DATUM_UZ='2024-02-15',DATUM_UZ2='2024-02-14' where DATUM='2024-02-16' and ICO = '60418273'",
      "UPDATE objed SET DATUM_UZ='2024-02-14',DATUM_UZ2='2024-02-13' where DATUM='2024-02-15' and ICO = '60418273'",
      "UPDATE objed SET DATUM_UZ='2024-02-13',DATUM_UZ2='2024-02-12' where DATUM='2024-02-14' and ICO = '60418273'",
      "UPDATE objed SET DATUM_UZ='2024-02-12',DATUM_UZ2='2024-02-11' where DATUM='2024-02-13' and ICO = '60418273'",
      "UPDATE objed SET DATUM_UZ='2024-02-09',DATUM_UZ2='2024-02-08' where DATUM='2024-02-12' and ICO = '60418273'",
      "UPDATE objed SET DATUM_UZ='2024-02-09',DATUM_UZ2='2024-02-08' where DATUM='2024-02-11' and ICO = '60418273'",
      "UPDATE objed SET DATUM_UZ='2024-02-09',DATUM_UZ2='2024-02-08' where DATUM='2024-02-10' and ICO = '60418273'",
      "UPDATE objed SET DATUM_UZ='2024-02-08',DATUM_UZ2='2024-02-07' where DATUM='2024-02-09' and ICO = '60418273'",
      "UPDATE objed SET DATUM_UZ='2024-02-07',DATUM_UZ2='2024-02-06' where DATUM='2024-02-08' and ICO = '60418273'",
      "UPDATE objed SET DATUM_UZ='2024-02-06',DATUM_UZ2='2024-02-05' where DATUM='2024-02-07' and ICO = '60418273'",
      "UPDATE objed SET DATUM_UZ='2024-02-05',DATUM_UZ2='2024-02-04' where DATUM='2024-02-06' and ICO = '60418273'",
      "UPDATE objed SET DATUM_UZ='2024-02-04',DATUM_UZ2='2024-02-03' where DATUM='2024-02-05' and ICO = '60418273'",
  };
  // The order is checked too: the statements come newest day first.
  EXPECT_EQ(joinLines(startingWith(all, "UPDATE objed SET DATUM_UZ")), joinLines(expectedDeadlines));
  // The deadline statements are one transaction of their own, without SET @ted.
  const auto first = std::find(all.begin(), all.end(), expectedDeadlines.front());
  ASSERT_NE(first, all.end());
  // The twelve updates sit between START TRANSACTION and commit, with nothing else between them.
  EXPECT_EQ(*(first - 1), "START TRANSACTION");
  EXPECT_EQ(*(first + 12), "commit");

  const std::vector<std::string> batches = canteenBatches();
  // The window starts 14 days before the newest day: 2024-02-16 less 14 days is 2024-02-02, and
  // the strict > leaves that day out.
  EXPECT_NE(std::find(batches.begin(), batches.end(), "select * from dba.kqobjed\r\n where datum > '2024-02-02'"),
            batches.end());
  // A query for the newest ordinary day, whose tail varies, runs once per deadline, which makes
  // twelve.
  EXPECT_EQ(startingWith(batches, "select max(datum) mxdat from dba.kqobjed where jine=space(0)").size(), 12u);

  // This school's old 2024-01-01 order is gone while the other school's row stays; dentx carries
  // the date with the Czech weekday, and the Saturday and Sunday rows get deadlines even though
  // they are not ordinary.
  EXPECT_EQ(web.query("SELECT ICO, ID, JIDLO, DATUM, JINE, OBJ, dentx, TEXT_A, DATUM_UZ, DATUM_UZ2 FROM objed "
                      "ORDER BY ICO, DATUM"),
            "11111111|125|NULL|2024-02-12|NULL|NULL|NULL|NULL|NULL|NULL\n"
            "60418273|125|1|2024-02-03|X|1|03.02.24 sobota|jídlo|NULL|NULL\n"
            "60418273|125|1|2024-02-05||1|05.02.24 pondělí|jídlo|2024-02-04|2024-02-03\n"
            "60418273|125|1|2024-02-06||1|06.02.24 úterý|jídlo|2024-02-05|2024-02-04\n"
            "60418273|125|1|2024-02-07||1|07.02.24 středa|jídlo|2024-02-06|2024-02-05\n"
            "60418273|125|1|2024-02-08||1|08.02.24 čtvrtek|jídlo|2024-02-07|2024-02-06\n"
            "60418273|125|1|2024-02-09||1|09.02.24 pátek|jídlo|2024-02-08|2024-02-07\n"
            "60418273|126|2|2024-02-10|S|2|10.02.24 sobota|jídlo|2024-02-09|2024-02-08\n"
            "60418273|127|1|2024-02-11|||11.02.24 neděle|jídlo|2024-02-09|2024-02-08\n"
            "60418273|125|1|2024-02-12||1|12.02.24 pondělí|jídlo|2024-02-09|2024-02-08\n"
            "60418273|125|1|2024-02-13||1|13.02.24 úterý|jídlo|2024-02-12|2024-02-11\n"
            "60418273|125|1|2024-02-14||1|14.02.24 středa|jídlo|2024-02-13|2024-02-12\n"
            "60418273|125|1|2024-02-15||1|15.02.24 čtvrtek|jídlo|2024-02-14|2024-02-13\n"
            "60418273|125|1|2024-02-16||1|16.02.24 pátek|jídlo|2024-02-15|2024-02-14\n");
  // No file is left in the work directory after the run.
  EXPECT_EQ(workDirFiles(), std::vector<std::string>{});
}

// A meal text longer than the web's column stops stage 4 before its first web write, naming the order.
TEST_F(UploadTest, OrderMealTooLongForTheWebNamesTheOrder) {
  setClockForTesting(encodeDateTime({2024, 3, 20, 9, 0, 0, 0}));
  // The web holds only an older order, so any write by the stage would show in it.
  start(
      "INSERT INTO skola (ICO) VALUES ('60418273');"
      "INSERT INTO objed (ICO, ID, DATUM) VALUES ('60418273', 'old', '2024-01-01');",
      // The canteen's meal column is wider than the web's (10).
      "DROP TABLE dba.kqobjed CREATE TABLE dba.kqobjed (ID varchar(10) NULL, jidlo varchar(20) NULL, "
      "DATUM datetime NULL, JINE varchar(10) NULL, OBJ varchar(10) NULL)\n"
      "INSERT INTO dba.kqobjed VALUES ('125', '1', '2024-02-15', '', '1')\n"
      "INSERT INTO dba.kqobjed VALUES ('126', 'polévka a řízek', '2024-02-16', '', '2')\n");

  // "polévka a řízek" has 15 characters, more than the web column's 10 but within the canteen's
  // 20; the message names diner 126 and the day, and the closing note gives stage 4 of 9.
  EXPECT_EQ(runUpload(),
            "Etapa \"objednávky\": tyto texty z databáze jídelny jsou delší, než pojmou sloupce webové tabulky objed:\n"
            "objednávka strávníka 126 na den 16.2.2024, jídlo polévka a řízek: sloupec JIDLO pojme 10 znaků, "
            "hodnota jich má 15\n"
            "Z této etapy nebylo na web nic odesláno. Texty zkraťte v programu jídelny, nebo ať poskytovatel webové "
            "služby rozšíří sloupce; potom spusťte odeslání znovu."
            "\nOdesílání skončilo v etapě „objednávky“ (4. z 9): předchozí etapy jsou na internetu zapsané, tuto "
            "a další odešle příští odeslání dat.");
  // The old order remains, so the stage neither deleted nor wrote anything on the web.
  EXPECT_EQ(web.query("SELECT ID, DATUM FROM objed"), "old|2024-01-01\n");
  EXPECT_EQ(workDirFiles(), std::vector<std::string>{});
}

}  // namespace
