// What an unattended run shows on standard error: the stage lines and the progress bar of a terminal.
#include "app/cli/console_shell.h"

#include <gtest/gtest.h>

#include <sstream>

#include "base/cp1250.h"

namespace {

std::string bar(int cells, const std::string& count) {
  return "\r[" + std::string(cells, '#') + std::string(30 - cells, '.') + "] " + count;
}

}  // namespace

TEST(ConsoleShell, StageRowsAgreeWithTheNumber) {
  const struct {
    int rows;
    const char* line;
  } cases[] = {
      {0, "zmeny: 0 řádků\n"}, {1, "zmeny: 1 řádek\n"}, {2, "zmeny: 2 řádky\n"},
      {4, "zmeny: 4 řádky\n"}, {5, "zmeny: 5 řádků\n"}, {22, "zmeny: 22 řádků\n"},
  };
  for (const auto& c : cases) {
    std::ostringstream err;
    ConsoleShell shell(err, "60418273", false);
    shell.beginStage("zmeny");
    shell.stageRows(c.rows);
    shell.endStages();
    EXPECT_EQ(c.line, err.str());
  }
  // A stage that reported no rows (a check, the closing script) prints nothing of its own.
  std::ostringstream err;
  ConsoleShell shell(err, "60418273", false, "náhled: ");
  shell.beginStage("kontrola");
  shell.beginStage("zmeny");
  shell.stageRows(3);
  shell.endStages();
  EXPECT_EQ("náhled: zmeny: 3 řádky\n", err.str());
}

TEST(ConsoleShell, BarDrawsProgressAndNotTheResetAfterSending) {
  std::ostringstream err;
  ConsoleShell shell(err, "60418273", true);
  shell.beginStage("objednavky");
  shell.setProgressMinimum(0);
  shell.setProgressMaximum(4);
  shell.setProgressPosition(0);  // a fresh line: nothing done yet, nothing drawn
  for (int row = 1; row <= 4; ++row) shell.setProgressPosition(row);
  shell.setStatus(cz("objednávky - odesílám data"));
  shell.setProgressPosition(0);  // the operation sets the bar back once the rows are sent
  shell.stageRows(4);
  shell.endStages();
  EXPECT_EQ(bar(7, "1/4") + bar(15, "2/4") + bar(22, "3/4") + bar(30, "4/4") +
                "\nobjednávky - odesílám data\nobjednavky: 4 řádky\n",
            err.str());
}

// A dry run says what the real run would have done; the upload's refusal keeps what it tells to do first.
TEST(ConsoleShell, PreviewWording) {
  const struct {
    const char* text;
    const char* preview;
  } cases[] = {
      {"hotovo", "konec náhledu, nic se nezapsalo"},
      {"úhrady - odesílám data", "úhrady - data by se odeslala"},
      {"Na serveru jsou změny, proveďte příjem dat. Nejdřív stiskněte „načíst změny z internetu“.",
       "Na serveru jsou změny, proveďte příjem dat: odeslání by bylo odmítnuto. Nejdřív stiskněte „načíst změny z "
       "internetu“."},
      {"úhrady", "úhrady"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8FromCp1250(previewWording(cz(c.text))), c.preview) << c.text;
}
