// The import's local record: what it keeps on file, and what it makes of a file that is not whole.
#include "import/import_record.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "base/cp1250.h"
#include "support/files.h"
#include "support/scoped_work_dir.h"

namespace {

std::string rendered(const std::vector<RecordedChange>& changes) {
  std::string text;
  for (const RecordedChange& c : changes) {
    text += c.ident;
    for (const std::string& v : c.values) text += "|" + v;
    text += "|before " + std::to_string(c.before) + "\n";
  }
  return text;
}

TEST(ImportRecord, KeepsTheBatchItsAcceptanceAndTheBlockingTextsOwnerOnly) {
  ScopedWorkDir dir;
  const ImportRecord record(dir.file("60418273-web"));
  EXPECT_EQ(record.state(), RecordState::None);

  // Texts with a tab, line breaks, a backslash and Czech letters come back as they were.
  const std::vector<RecordedChange> batch = {
      {"17", {"60418273", "a\tb", "2026-03-05", "3.A", cz("oběd\\n"), "1", "0", "2026-03-03 07:10:00", "m"}, 3},
      {"18", {"60418273", "x\r\ny", "1899-12-30", "", "", "0", "4", "1899-12-30 00:00:00", "i"}, 0}};
  record.recordSending(batch);
  EXPECT_EQ(record.state(), RecordState::Sending);
  EXPECT_EQ(rendered(record.changes()), rendered(batch));
  record.recordAccepted();
  EXPECT_EQ(record.state(), RecordState::Accepted);
  struct stat st {};
  ASSERT_EQ(::stat(dir.file("60418273-web.zmeny").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A new batch is never taken for accepted by the mark of the one before.
  record.recordSending({batch[0]});
  EXPECT_EQ(record.state(), RecordState::Sending);
  record.clear();
  EXPECT_EQ(record.state(), RecordState::None);
  EXPECT_TRUE(record.changes().empty());

  record.recordBlocked(cz("změna 4: sloupec JIDLO"));
  EXPECT_EQ(record.blocked(), cz("změna 4: sloupec JIDLO"));
  record.clearBlocked();
  EXPECT_EQ(record.blocked(), "");
}

// A batch file cut short while it was written was never sent: it counts as none. Any other file the program cannot
// read or check is named as unreadable, with what is wrong with it.
TEST(ImportRecord, BatchFileCutShortCountsAsNoneAndAnyOtherFaultAsUnreadable) {
  ScopedWorkDir dir;
  const std::string line = "1\t60418273\t101\t2026-03-05\t3.A\tA\t1\t0\t2026-03-03 07:10:00\tm\t2\n";
  const std::string head = "lunvera-import-batch 2\n";
  const std::string damaged = "jeho obsah je poškozený";
  const struct {
    const char* name;
    std::string text;
    RecordState state;
    std::string fault;
  } cases[] = {
      {"whole", head + line + "end\n", RecordState::Sending, ""},
      {"empty", "", RecordState::None, ""},
      {"cut inside the first line", head.substr(0, 9), RecordState::None, ""},
      {"cut short", head + line, RecordState::None, ""},
      {"cut inside a line", head + line.substr(0, 20), RecordState::None, ""},
      {"an ident that is no number", head + "1 or 1=1" + line.substr(1) + "end\n", RecordState::Unreadable, damaged},
      {"a count that is no number", head + line.substr(0, line.size() - 2) + "x\nend\n", RecordState::Unreadable,
       damaged},
      {"a field too few", head + "1\t60418273\nend\n", RecordState::Unreadable, damaged},
      {"a day that is no date", head + std::regex_replace(line, std::regex("2026-03-05"), "5.3.2026") + "end\n",
       RecordState::Unreadable, damaged},
      {"a kind other than i or m", head + std::regex_replace(line, std::regex("\tm\t"), "\tx\t") + "end\n",
       RecordState::Unreadable, damaged},
      {"an unknown escape", head + line.substr(0, 5) + "\\x" + line.substr(5) + "end\n", RecordState::Unreadable,
       damaged},
      {"another format", "lunvera-import-batch 3\n" + line + "end\n", RecordState::Unreadable, damaged},
      {"the first format, without counts", "lunvera-import-batch 1\n" + line + "end\n", RecordState::Unreadable,
       "pochází ze starší verze programu, která nezaznamenávala počty řádků v pohledu dba.kqzmeny, a nelze ho "
       "proto ověřit"},
  };
  for (const auto& k : cases) {
    std::ofstream(dir.file("r.zmeny"), std::ios::binary | std::ios::trunc) << k.text;
    const RecordedBatch batch = ImportRecord(dir.file("r")).read();
    EXPECT_EQ(batch.state, k.state) << k.name;
    EXPECT_EQ(utf8FromCp1250(batch.fault), k.fault) << k.name;
  }
  std::filesystem::remove(dir.file("r.zmeny"));
  std::filesystem::create_directory(dir.file("r.zmeny"));
  EXPECT_EQ(utf8FromCp1250(ImportRecord(dir.file("r")).read().fault),
            "na jeho místě není soubor (je tam například složka)");
  EXPECT_EQ(ImportRecord("").state(), RecordState::None) << "an empty stem keeps no record";
}

}  // namespace
