// The journal file: records written and read back, the table for people, and no secret in it.
#include <gtest/gtest.h>

#include <fstream>

#include "app/run/journal_file.h"
#include "app/run/journal_table.h"
#include "app/run/journaled_shell.h"
#include "app/run/secrets.h"
#include "support/recording_shell.h"
#include "support/scoped_work_dir.h"

// The error text holds a tab, CR LF and a backslash, all of which could split or corrupt a
// tab-separated line. It must come back byte for byte.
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
  // A default-constructed record with every text empty is still written and read back as a record
  // of its own, so the count below is 2.
  appendJournal(path, JournalRecord{});
  const std::vector<JournalRecord> back = readJournal(path);
  ASSERT_EQ(2u, back.size());
  EXPECT_EQ(r.error, back[0].error);
  EXPECT_EQ(r.rows, back[0].rows);
  EXPECT_EQ(r.stage, back[0].stage);
  // A journal file that does not exist reads as no records rather than failing.
  EXPECT_TRUE(readJournal(dir.file("missing.tsv")).empty());
}

// The dated copy of the change protocol is named on the stage that kept it, in the file and in the table; a
// journal written before that field was added reads on, its records without a file.
TEST(Journal, KeptFileIsNamedAndOlderJournalsReadOn) {
  ScopedWorkDir dir;
  const std::string path = dir.file("journal.tsv");
  {
    // The header has nine columns and no file column, so this old record has no tenth field.
    std::ofstream old(path, std::ios::binary);
    old << "run\tstart\tend\tico\toperation\tstage\trows\tresult\terror\n"
        << "1-1\t2026-12-12 06:00:00\t2026-12-12 06:00:02\t60418273\timport\tzmeny\t4\thotovo\t\n";
  }
  // The tenth field, the kept file, is appended after the old records without rewriting the
  // header.
  appendJournal(path, {"2-2", "2026-12-13 06:00:00", "2026-12-13 06:00:02", "60418273", "import", "zmeny", 3, "hotovo",
                       "", "/home/kancelar/protokoly/izmeny-2026-12-13-060002.txt"});
  const std::vector<JournalRecord> back = readJournal(path);
  ASSERT_EQ(2u, back.size());
  // The old record reads with an empty file, and the new one keeps its path.
  EXPECT_EQ(back[0].run + "|" + back[0].file + "|" + back[1].run + "|" + back[1].file,
            "1-1||2-2|/home/kancelar/protokoly/izmeny-2026-12-13-060002.txt");
  // With the limit set to 1, only run 2-2 is listed. Its only record is a stage record, with no
  // record with an empty stage to close it. The run line therefore shows no end or rows and the
  // result "nedokončeno". The kept file goes on an indented line under its stage.
  EXPECT_EQ(journalTable(back, 1),
            "začátek              konec     ICO       operace  řádků  výsledek\n"
            "2026-12-13 06:00:00            60418273  import          nedokončeno\n"
            "2026-12-13 06:00:00  06:00:02              zmeny      3  hotovo\n"
            "    kopie protokolu: /home/kancelar/protokoly/izmeny-2026-12-13-060002.txt\n");

  // A journaled import names the copy its shell was told of on the stage it belongs to.
  RecordingShell inner;
  // The journaled shell wraps the recording shell and writes its records to run.tsv under the
  // given ICO and operation.
  JournaledShell journaled(inner, dir.file("run.tsv"), "60418273", "import", {});
  journaled.beginStage("zmeny");
  // The file is both passed on to the inner shell (checked below) and remembered for the current
  // stage.
  journaled.keptFile(dir.file("protokoly/izmeny-2026-12-13-060002.txt"));
  // Finishing writes the stage record and then the run's own record with an empty stage. Only the
  // stage record carries the file.
  journaled.finish(TransferOutcome::Done, "");
  const std::vector<JournalRecord> run = readJournal(dir.file("run.tsv"));
  ASSERT_EQ(2u, run.size());
  EXPECT_EQ(run[0].stage + "|" + run[0].file + "|" + run[1].stage + "|" + run[1].file,
            "zmeny|" + dir.file("protokoly/izmeny-2026-12-13-060002.txt") + "||");
  EXPECT_EQ(inner.keptFiles, std::vector<std::string>{dir.file("protokoly/izmeny-2026-12-13-060002.txt")});
}

// The table fits an 80-column console: the end as a time of day ("+1" on the next day), each error on lines of
// its own under the line it belongs to, broken between words, a run's error once, under the stage it ended in.
TEST(Journal, TableShowsTheLastRunsAndRunsThatNeverEnded) {
  // This error is longer than 80 columns, so it must wrap between words onto indented lines.
  const std::string lost =
      "SQL Error: Lost connection to server at 'handshake: reading initial communication packet', system error: 104";
  // Each finished run is stored as its stage record followed by a run record with an empty stage.
  // Run 3-3 lacks the run record, and run 5-5 has only a run record.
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
  // A limit of 4 drops the oldest run, 1-1. Each run line comes before its stage lines, and stage
  // lines leave the ICO blank and put the stage under "operace". An error shows once: under the
  // stage for a run that has one, under the run line for 5-5, with its CR LF turned into a space.
  // An end on the next day reads "00:00:03+1", and that widens the "konec" column.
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

// Each listed secret is replaced by "***" wherever it occurs, and the list's empty entry leaves
// the first text whole. The quoted text after "near" is cut to "..." whatever quotes it holds,
// keeping a following " at line N". Without a closing quote, none is added.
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
  // The row's own text tags a failure, since the expected texts differ only in the parts cut out.
  for (const auto& c : cases) EXPECT_EQ(c.clean, withoutSecrets(c.text, {"", "Kpt#5093", "HJBkolider"})) << c.text;
}
