// The journal file: records written and read back, the table for people, and no secret in it.
#include <gtest/gtest.h>

#include "app/run/journal_file.h"
#include "app/run/journal_table.h"
#include "app/run/secrets.h"
#include "support/scoped_work_dir.h"

TEST(Journal, RecordsComeBackWhateverTheirTextsHold) {
  ScopedWorkDir dir;
  const std::string path = dir.file("journal.tsv");
  JournalRecord r{"20261213041500-77",
                  "2026-12-13 04:15:00",
                  "2026-12-13 04:15:09",
                  "60418273",
                  "upload",
                  "uhrady",
                  30,
                  "chyba",
                  "SQL Error: a\tb\r\nc \\ d"};
  appendJournal(path, r);
  appendJournal(path, JournalRecord{});
  const std::vector<JournalRecord> back = readJournal(path);
  ASSERT_EQ(2u, back.size());
  EXPECT_EQ(r.error, back[0].error);
  EXPECT_EQ(r.rows, back[0].rows);
  EXPECT_EQ(r.stage, back[0].stage);
  EXPECT_TRUE(readJournal(dir.file("missing.tsv")).empty());
}

TEST(Journal, TableShowsTheLastRunsAndRunsThatNeverEnded) {
  const std::vector<JournalRecord> records = {
      {"1-1", "2026-12-12 06:00:00", "2026-12-12 06:00:02", "60418273", "import", "zmeny", 4, "hotovo", ""},
      {"1-1", "2026-12-12 06:00:00", "2026-12-12 06:00:02", "60418273", "import", "", 4, "hotovo", ""},
      {"2-2", "2026-12-13 06:00:00", "2026-12-13 06:00:01", "60418273", "upload", "kontrola", 0, "odmítnuto",
       "Na serveru jsou změny, proveďte příjem dat."},
      {"2-2", "2026-12-13 06:00:00", "2026-12-13 06:00:01", "60418273", "upload", "", 0, "odmítnuto",
       "Na serveru jsou změny, proveďte příjem dat."},
      {"3-3", "2026-12-13 07:00:00", "2026-12-13 07:00:05", "12345678", "sync", "protokol", 0, "hotovo", ""},
  };
  EXPECT_EQ(
      "začátek              konec                ICO       operace     řádků  výsledek     chyba\n"
      "2026-12-13 06:00:00  2026-12-13 06:00:01  60418273  upload          0  odmítnuto    Na serveru jsou změny, "
      "proveďte příjem dat.\n"
      "2026-12-13 06:00:00  2026-12-13 06:00:01              kontrola      0  odmítnuto    Na serveru jsou změny, "
      "proveďte příjem dat.\n"
      "2026-12-13 07:00:00                       12345678  sync               nedokončeno\n"
      "2026-12-13 07:00:00  2026-12-13 07:00:05              protokol      0  hotovo\n",
      journalTable(records, 2));
}

TEST(Journal, SecretsAreCutFromErrorTexts) {
  const struct {
    const char* text;
    const char* clean;
  } cases[] = {
      {"Access denied for user 'u'@'h' (using password: YES)", "Access denied for user 'u'@'h' (using password: YES)"},
      {"login failed: Kpt#5093 rejected", "login failed: *** rejected"},
      {"SQL Error: ... syntax to use near 'HESLO='abc' WHERE ICO='1'' at line 2",
       "SQL Error: ... syntax to use near '...' at line 2"},
      {"SQL Error: ... near 'x', 'tajne'", "SQL Error: ... near '...'"},
      {"SQL Error: ... near 'unterminated", "SQL Error: ... near '..."},
  };
  for (const auto& c : cases) EXPECT_EQ(c.clean, withoutSecrets(c.text, {"", "Kpt#5093", "HJBkolider"})) << c.text;
}
