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

// The table fits an 80-column console: the end as a time of day ("+1" on the next day), each error on lines of
// its own under the line it belongs to, broken between words, a run's error once, under the stage it ended in.
TEST(Journal, TableShowsTheLastRunsAndRunsThatNeverEnded) {
  const std::string lost =
      "SQL Error: Lost connection to server at 'handshake: reading initial communication packet', system error: 104";
  const std::vector<JournalRecord> records = {
      {"1-1", "2026-12-12 06:00:00", "2026-12-12 06:00:02", "60418273", "import", "zmeny", 4, "hotovo", ""},
      {"1-1", "2026-12-12 06:00:00", "2026-12-12 06:00:02", "60418273", "import", "", 4, "hotovo", ""},
      {"2-2", "2026-12-13 06:00:00", "2026-12-13 06:00:01", "60418273", "upload", "kontrola", 0, "odmítnuto",
       "Na serveru jsou změny, proveďte příjem dat."},
      {"2-2", "2026-12-13 06:00:00", "2026-12-13 06:00:01", "60418273", "upload", "", 0, "odmítnuto",
       "Na serveru jsou změny, proveďte příjem dat."},
      {"3-3", "2026-12-13 07:00:00", "2026-12-13 07:00:05", "12345678", "sync", "protokol", 0, "hotovo", ""},
      {"4-4", "2026-12-13 23:59:58", "2026-12-14 00:00:03", "60418273", "upload --dry-run", "jidelnicek", 12, "chyba",
       lost},
      {"4-4", "2026-12-13 23:59:58", "2026-12-14 00:00:03", "60418273", "upload --dry-run", "", 12, "chyba", lost},
      {"5-5", "2026-12-14 06:00:00", "2026-12-14 06:00:00", "60418273", "import", "", 0, "chyba",
       "Soubor nastavení\r\n/home/kancelar/.config/lunvera/lunvera.ini neexistuje."},
  };
  EXPECT_EQ(
      "začátek              konec       ICO       operace           řádků  výsledek\n"
      "2026-12-13 06:00:00  06:00:01    60418273  upload                0  odmítnuto\n"
      "2026-12-13 06:00:00  06:00:01                kontrola            0  odmítnuto\n"
      "    Na serveru jsou změny, proveďte příjem dat.\n"
      "2026-12-13 07:00:00              12345678  sync                     nedokončeno\n"
      "2026-12-13 07:00:00  07:00:05                protokol            0  hotovo\n"
      "2026-12-13 23:59:58  00:00:03+1  60418273  upload --dry-run     12  chyba\n"
      "2026-12-13 23:59:58  00:00:03+1              jidelnicek         12  chyba\n"
      "    SQL Error: Lost connection to server at 'handshake: reading initial\n"
      "    communication packet', system error: 104\n"
      "2026-12-14 06:00:00  06:00:00    60418273  import                0  chyba\n"
      "    Soubor nastavení /home/kancelar/.config/lunvera/lunvera.ini neexistuje.\n",
      journalTable(records, 4));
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
