// The change protocol "izmeny.txt": its layout where values overflow and counters wrap, its date-time line, its
// failures, and how it moves in place with a dated copy. The realistic whole file is checked by the change
// import's test.
#include "import/change_protocol.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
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
  // Written beside the protocol, which is not there before the import commits.
  EXPECT_EQ(utf8FromCp1250(readFile(kPendingChangeProtocolFile)), expected);
  EXPECT_FALSE(std::filesystem::exists(kChangeProtocolFile));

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
  EXPECT_FALSE(std::filesystem::exists(kPendingChangeProtocolFile));
}

// The names in the copies' folder, sorted, one per line.
std::string copiesListing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder + kChangeProtocolCopies))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  std::string text;
  for (const std::string& name : names) text += name + "\n";
  return text;
}

// Committing moves the pending protocol over "izmeny.txt" byte for byte and keeps a copy named by the local time;
// past the limit the oldest copies go, and files that are no copies stay. Discarding leaves "izmeny.txt" alone.
TEST(ChangeProtocolFiles, CommitKeepsADatedCopyAndDiscardLeavesThePrevious) {
  ScopedWorkDir dir;
  const std::string folder = dir.file("kuchyne") + "/";
  std::filesystem::create_directories(folder + kChangeProtocolCopies);
  const std::string bytes = cz("odhlášky\r\na\rb\nc\r\n5.3.2026 9:05:07\r\n");  // a lone CR or LF stays
  std::ofstream(folder + kChangeProtocolFile, std::ios::binary) << "old\r\n";

  // A failed import: the pending file goes, the previous protocol stays.
  std::ofstream(folder + kPendingChangeProtocolFile, std::ios::binary) << bytes;
  discardChangeProtocol(folder);
  EXPECT_EQ(readFile(folder + kChangeProtocolFile), "old\r\n");
  EXPECT_FALSE(std::filesystem::exists(folder + kPendingChangeProtocolFile));
  discardChangeProtocol(folder);  // nothing to discard is no error

  // The oldest copies, numbered so that the limit is exceeded by two, and two files that are no copies.
  const std::string copies = folder + kChangeProtocolCopies + "/";
  for (int i = 0; i < kChangeProtocolCopiesKept; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "izmeny-2025-%02d-%02d-%06d.txt", 1 + i / 28, 1 + i % 28, i);
    std::ofstream(copies + name) << i;
  }
  std::ofstream(copies + "izmeny-2025-01-01-0000.txt") << "too short a name";
  std::ofstream(copies + "poznamky.txt") << "the office's own";
  const std::string listingBefore = copiesListing(folder);

  setClockForTesting(encodeDateTime({2026, 3, 5, 9, 5, 7}));
  std::ofstream(folder + kPendingChangeProtocolFile, std::ios::binary) << bytes;
  const std::string copy = commitChangeProtocol(folder);
  setClockForTesting(-1);

  EXPECT_EQ(copy, folder + "protokoly/izmeny-2026-03-05-090507.txt");
  EXPECT_EQ(readFile(folder + kChangeProtocolFile), bytes);
  EXPECT_EQ(readFile(copy), bytes);
  EXPECT_FALSE(std::filesystem::exists(folder + kPendingChangeProtocolFile));
  // The oldest copy alone went (the limit counts the new one); the other files are as they were.
  std::string expected = listingBefore;
  expected.erase(expected.find("izmeny-2025-01-01-000000.txt\n"), 29);
  expected += "izmeny-2026-03-05-090507.txt\n";
  std::vector<std::string> lines;
  for (size_t from = 0, end; (end = expected.find('\n', from)) != std::string::npos; from = end + 1)
    lines.push_back(expected.substr(from, end - from));
  std::sort(lines.begin(), lines.end());
  std::string sorted;
  for (const std::string& line : lines) sorted += line + "\n";
  EXPECT_EQ(copiesListing(folder), sorted);
  EXPECT_EQ(changeProtocolCopies(folder).size(), static_cast<size_t>(kChangeProtocolCopiesKept));
  EXPECT_EQ(changeProtocolCopies(folder).back(), "izmeny-2026-03-05-090507.txt");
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
