// The school's row of the web table skola, read through a query object from the throwaway web database.
#include "db/school_row.h"

#include <gtest/gtest.h>

#include <string>

#include "base/date_time.h"
#include "db/query.h"
#include "db/web_connection.h"
#include "support/web_server.h"

namespace {

// Joins the row's fields with "|", the stop times as "od-do"; the expectation below shows that a
// NULL date column reads back as 30.12.1899 00:00:00.
std::string rendered(const SchoolRow& row) {
  return displayDateTime(row.poslzmena) + "|" + displayDateTime(row.precteno) + "|" + displayDateTime(row.zapsano) +
         "|" + row.stopOd + "-" + row.stopDo + "|" + displayDateTime(row.vylukaOd) + "|" +
         displayDateTime(row.vylukaDo) + "|" + (row.outageStored ? "outage" : "no outage");
}

TEST(SchoolRow, ReadsTheSchoolsRowAndNothingForASchoolTheWebDoesNotKnow) {
  WebDb web;
  // Two rows: one school with every column filled except ZAPSANO and VYLUKA_OD, and one whose
  // columns are all NULL. The ICO 60418274 has no row.
  web.exec(
      "INSERT INTO skola (ICO, poslzmena, precteno, ZAPSANO, STOP_OD, STOP_DO, VYLUKA_OD, VYLUKA_DO) VALUES"
      " ('60418273', '2026-03-03 13:00:00', '2026-03-01 10:00:00', NULL, '10:00', '12:30', NULL, '2026-07-31'),"
      " ('12345678', NULL, NULL, NULL, NULL, NULL, NULL, NULL)");
  WebConnection connection(web.settings());
  Query query("ZQuery1", connection);

  EXPECT_EQ(schoolRowStatement("60418273"), "select * from skola WHERE ICO='60418273';");
  const std::optional<SchoolRow> row = readSchoolRow(query, "60418273");
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(rendered(*row),
            "3.3.2026 13:00:00|1.3.2026 10:00:00|30.12.1899 00:00:00|10:00-12:30|30.12.1899 00:00:00|"
            "31.7.2026 00:00:00|outage");
  // The query object is left closed after the read.
  EXPECT_FALSE(query.active());

  // A row whose columns are all NULL is still a row, with no outage stored; only an ICO missing
  // from skola gives no value.
  const std::optional<SchoolRow> empty = readSchoolRow(query, "12345678");
  ASSERT_TRUE(empty.has_value());
  EXPECT_FALSE(empty->outageStored);
  EXPECT_FALSE(readSchoolRow(query, "60418274").has_value());
}

}  // namespace
