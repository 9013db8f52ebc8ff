// The import's local record: what it keeps on file, and what it makes of a file that is not whole.
#include "import/import_record.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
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
    text += "\n";
  }
  return text;
}

TEST(ImportRecord, KeepsTheBatchItsAcceptanceAndTheBlockingTextsOwnerOnly) {
  ScopedWorkDir dir;
  const ImportRecord record(dir.file("60418273-web"));
  EXPECT_EQ(record.state(), RecordState::None);

  // Texts with a tab, line breaks, a backslash and Czech letters come back as they were.
  const std::vector<RecordedChange> batch = {
      {"17", {"60418273", "a\tb", "2026-03-05", "3.A", cz("oběd\\n"), "1", "0", "2026-03-03 07:10:00", "m"}},
      {"18", {"60418273", "x\r\ny", "1899-12-30", "", "", "0", "4", "1899-12-30 00:00:00", "i"}}};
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

// A batch file cut short while it was written, or changed by hand, was never sent: it counts as none.
TEST(ImportRecord, BatchFileThatIsNotWholeCountsAsNone) {
  ScopedWorkDir dir;
  const std::string line = "1\t60418273\t101\t2026-03-05\t3.A\tA\t1\t0\t2026-03-03 07:10:00\tm\n";
  const struct {
    const char* name;
    std::string text;
    RecordState state;
  } cases[] = {
      {"whole", "lunvera-import-batch 1\n" + line + "end\n", RecordState::Sending},
      {"cut short", "lunvera-import-batch 1\n" + line, RecordState::None},
      {"cut inside a line", "lunvera-import-batch 1\n" + line.substr(0, 20), RecordState::None},
      {"an ident that is no number", "lunvera-import-batch 1\n1 or 1=1" + line.substr(1) + "end\n", RecordState::None},
      {"a field too few", "lunvera-import-batch 1\n1\t60418273\nend\n", RecordState::None},
      {"an unknown escape", "lunvera-import-batch 1\n" + line.substr(0, 5) + "\\x" + line.substr(5) + "end\n",
       RecordState::None},
      {"another format", "lunvera-import-batch 2\n" + line + "end\n", RecordState::None},
  };
  for (const auto& k : cases) {
    std::ofstream(dir.file("r.zmeny"), std::ios::binary | std::ios::trunc) << k.text;
    EXPECT_EQ(ImportRecord(dir.file("r")).state(), k.state) << k.name;
  }
  EXPECT_EQ(ImportRecord("").state(), RecordState::None) << "an empty stem keeps no record";
}

}  // namespace
