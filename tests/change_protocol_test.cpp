// The change protocol "izmeny.txt": its layout where values overflow and counters wrap, its date-time line, its
// failures, and the viewer that shows it. The realistic whole file is checked by the change import's test.
#include "import/change_protocol.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/cp1250.h"
#include "base/date_time.h"
#include "base/error.h"
#include "db/components.h"
#include "support/files.h"
#include "support/scoped_work_dir.h"
#include "support/web_server.h"

namespace {

class ChangeProtocolTest : public ::testing::Test {
 protected:
  void SetUp() override { c = std::make_unique<Components>(web.settings(), CanteenSettings{}); }
  void TearDown() override { setClockForTesting(-1); }

  WebDb web;
  ScopedWorkDir dir;
  std::unique_ptr<Components> c;
};

TEST_F(ChangeProtocolTest, SignOnsOnlyWithOverflowingValuesAndWrappingCounters) {
  // 32769 sign-ons of one group: the count prints as read, the 16-bit counter wraps to -32767.
  web.exec(
      "INSERT INTO zmeny (ICO, ID, JIDLO, SKUPINA, dentx, OBJ_P, OBJ_N, DATUM, DATCAS)"
      " SELECT '60418273', seq, 'oběd', '1.A', 'pondělí 9.3.2026', '0', '1', '2026-03-09', '2026-03-08 10:00:00'"
      " FROM seq_1_to_32769;"
      "INSERT INTO zmeny (ICO, ID, JIDLO, SKUPINA, dentx, OBJ_P, OBJ_N, DATUM, DATCAS) VALUES"
      " ('60418273', '7', 'večeře', 'B', 'úterý 10.3.2026 - svátek XY', '0', '2', '2026-03-10', '2026-03-08 10:00:00'),"
      " ('12345678', '8', 'oběd', '1.A', 'pondělí 9.3.2026', '1', '0', '2026-03-09', '2026-03-08 10:00:00');");
  setClockForTesting(encodeDateTime({2026, 3, 9, 0, 0, 0}));

  saveChangeProtocol("60418273", c->ZQuery1, c->ZSQLProcessor1);

  const std::string expected =
      "odhlášky na den po skupinách\r\n"
      "----------------------------\r\n"
      "   datum               jídlo    skupina    počet\r\n"
      "------------------------------------------------\r\n"
      "\r\n"
      "\r\n"
      "\r\n"
      "přihlášení na den po skupinách\r\n"
      "------------------------------\r\n"
      "   datum               jídlo    skupina    počet\r\n"
      "------------------------------------------------\r\n"
      "\r\n"
      "pondělí 9.3.2026         oběd      1.A       32769\r\n"
      "úterý 10.3.2026 - svátek XYvečeře    B         1    \r\n"
      "\r\n"
      "\r\n"
      "sumarizace na den \r\n"
      "------------------------------\r\n"
      "   datum               jídlo    skupina     A    B    C    D\r\n"
      "------------------------------------------------------------\r\n"
      "\r\n"
      "pondělí 9.3.2026         oběd      1.A  -32767    0    0    0\r\n"
      "úterý 10.3.2026 - svátek XYvečeře    B        0    1    0    0\r\n"
      "\r\n"
      "\r\n"
      "9.3.2026\r\n";
  EXPECT_EQ(utf8FromCp1250(readFile(kChangeProtocolFile)), expected);

  // The summary table stays; the query is left on it and the script is empty.
  EXPECT_EQ(web.query("SELECT skupina, obj_n, kolik FROM tmp60418273 ORDER BY skupina"), "1.A|1|32769\nB|2|1\n");
  EXPECT_TRUE(c->ZQuery1.active());
  EXPECT_EQ(c->ZQuery1.sql(),
            std::vector<std::string>{"select * from tmp60418273 order by datum, jidlo, skupina, obj_p, obj_n;"});
  EXPECT_TRUE(c->ZSQLProcessor1.lines().empty());
}

TEST_F(ChangeProtocolTest, FailingSummaryTableLeavesThePreviousProtocol) {
  web.exec(
      "INSERT INTO zmeny (ICO, ID, JIDLO, SKUPINA, dentx, OBJ_P, OBJ_N, DATUM) VALUES"
      " ('60418273', '1', 'oběd', '1.A', 'pondělí 9.3.2026', '1', '0', '2026-03-09');"
      "CREATE VIEW tmp60418273 AS SELECT 1 AS x;");
  { std::ofstream(kChangeProtocolFile, std::ios::binary) << "old\r\n"; }

  std::string error;
  try {
    saveChangeProtocol("60418273", c->ZQuery1, c->ZSQLProcessor1);
  } catch (const AppError& e) {
    error = e.message();
  }

  EXPECT_EQ(error.rfind("SQL Error: ", 0), 0u) << error;
  EXPECT_EQ(readFile(kChangeProtocolFile), "old\r\n");
}

TEST(ProtocolDateTimeLine, ShortDateAndLongTimeWithoutTheTimeAtMidnight) {
  struct Case {
    const char* name;
    DateTimeParts at;
    const char* line;
  } cases[] = {
      {"morning", {2012, 3, 5, 9, 5, 7, 0}, "5.3.2012 9:05:07"},
      {"midnight", {2012, 3, 5, 0, 0, 0, 0}, "5.3.2012"},
      {"one second after midnight", {2027, 1, 1, 0, 0, 1, 0}, "1.1.2027 0:00:01"},
      {"end of the year", {2026, 12, 31, 23, 59, 59, 0}, "31.12.2026 23:59:59"},
      {"day 0", {1899, 12, 30, 0, 0, 0, 0}, "30.12.1899"},
  };
  for (const Case& k : cases) EXPECT_EQ(protocolDateTimeLine(encodeDateTime(k.at)), k.line) << k.name;
}

}  // namespace
