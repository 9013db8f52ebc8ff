// Reading the program's arguments.
#include "app/cli/command_line.h"

#include <gtest/gtest.h>

// Each case lists the arguments and every field the parse must produce. The rows show the
// defaults: no command means Command::Window, the preview folder is "lunvera-preview", and the
// count of runs is 10. "-h" gives Help with no error even after an unknown "--bogus", and "--help"
// wins over "--version".
TEST(CommandLine, RightArguments) {
  const struct {
    std::vector<std::string> args;
    Command command;
    std::string settings;
    bool dryRun;
    std::string out;
    bool install;
    int last;
  } cases[] = {
      {{}, Command::Window, "", false, "lunvera-preview", false, 10},
      {{"--settings", "a.ini"}, Command::Window, "a.ini", false, "lunvera-preview", false, 10},
      {{"import"}, Command::Import, "", false, "lunvera-preview", false, 10},
      {{"--settings=/etc/s.ini", "upload"}, Command::Upload, "/etc/s.ini", false, "lunvera-preview", false, 10},
      {{"sync", "--dry-run", "--out", "p"}, Command::Sync, "", true, "p", false, 10},
      {{"upload", "--dry-run", "--out=q"}, Command::Upload, "", true, "q", false, 10},
      {{"check-update", "--install"}, Command::CheckUpdate, "", false, "lunvera-preview", true, 10},
      {{"check", "--settings", "b.ini"}, Command::Check, "b.ini", false, "lunvera-preview", false, 10},
      {{"journal", "--last", "3"}, Command::Journal, "", false, "lunvera-preview", false, 3},
      {{"import", "--bogus", "-h"}, Command::Help, "", false, "lunvera-preview", false, 10},
      {{"--version"}, Command::Version, "", false, "lunvera-preview", false, 10},
      {{"journal", "--version", "--help"}, Command::Help, "", false, "lunvera-preview", false, 10},
  };
  // The label joins the arguments with spaces so a failure names its case. A right line must leave
  // the error empty.
  for (const auto& c : cases) {
    const CommandLine line = parseCommandLine(c.args);
    std::string label;
    for (const std::string& a : c.args) label += a + " ";
    EXPECT_EQ("", line.error) << label;
    EXPECT_EQ(c.command, line.command) << label;
    EXPECT_EQ(c.settings, line.settingsPath) << label;
    EXPECT_EQ(c.dryRun, line.dryRun) << label;
    EXPECT_EQ(c.out, line.outDir) << label;
    EXPECT_EQ(c.install, line.install) << label;
    EXPECT_EQ(c.last, line.lastRuns) << label;
  }
}

// Only the error text is checked, and it also labels a failure. An option written "--settings="
// with nothing after it counts as having no value. "--last" refuses both "0" and a number with
// trailing letters.
TEST(CommandLine, WrongArguments) {
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"export"}, "neznámý příkaz export"},
      {{"import", "sync"}, "nadbytečný argument sync"},
      {{"-x"}, "neznámá volba -x"},
      {{"import", "--dry-run=yes"}, "neznámá volba --dry-run=yes"},
      {{"import", "--settings"}, "volba --settings potřebuje hodnotu"},
      {{"import", "--settings="}, "volba --settings potřebuje hodnotu"},
      {{"--dry-run"}, "--dry-run patří k příkazům import, upload a sync"},
      {{"journal", "--dry-run"}, "--dry-run patří k příkazům import, upload a sync"},
      {{"sync", "--out", "x"}, "--out patří k --dry-run"},
      {{"upload", "--install"}, "--install patří k příkazu check-update"},
      {{"import", "--last", "2"}, "--last patří k příkazu journal"},
      {{"journal", "--last", "0"}, "--last potřebuje kladné celé číslo, ne \"0\""},
      {{"journal", "--last", "5x"}, "--last potřebuje kladné celé číslo, ne \"5x\""},
      {{"journal", "--settings", "a.ini"}, "--settings nepatří k příkazu journal"},
      {{"check", "--dry-run"}, "--dry-run patří k příkazům import, upload a sync"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error, parseCommandLine(c.args).error) << c.error;
}

// The help fits a console of 80 columns, counted in characters, and names every command.
TEST(CommandLine, HelpFitsEightyColumns) {
  // A byte counts as a column unless it is a UTF-8 continuation byte (10xxxxxx). So a Czech letter
  // of two bytes, such as "č", counts as one column.
  const std::string help = usageText();
  size_t line = 1, columns = 0;
  for (size_t i = 0; i < help.size(); ++i) {
    if (help[i] == '\n') {
      ++line;
      columns = 0;
    } else if ((static_cast<unsigned char>(help[i]) & 0xC0) != 0x80 && ++columns > 80) {
      ADD_FAILURE() << "line " << line << " is wider than 80 columns";
      columns = 0;
    }
  }
  // The trailing space in "lunvera check " keeps it from matching inside "check-update", which is
  // looked for on its own.
  for (const char* command : {"import|upload|sync", "lunvera check ", "check-update", "journal", "--version"})
    EXPECT_NE(help.find(command), std::string::npos) << command;
}
