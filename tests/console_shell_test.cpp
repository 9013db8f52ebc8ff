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
    ConsoleShell shell(err, false);
    shell.beginStage("zmeny");
    shell.stageRows(c.rows);
    shell.endStages();
    EXPECT_EQ(c.line, err.str());
  }
  // A stage that reported no rows (a check, the closing script) prints nothing of its own.
  std::ostringstream err;
  ConsoleShell shell(err, false, "náhled: ");
  shell.beginStage("kontrola");
  shell.beginStage("zmeny");
  shell.stageRows(3);
  shell.endStages();
  EXPECT_EQ("náhled: zmeny: 3 řádky\n", err.str());
}

TEST(ConsoleShell, BarDrawsProgressAndNotTheResetAfterSending) {
  std::ostringstream err;
  ConsoleShell shell(err, true);
  shell.beginStage("objednavky");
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

// A preview words the operations' fixed messages by their id; a text of its own stays, even one that reads like a
// fixed message, and a real run shows every text as it is.
TEST(ConsoleShell, PreviewWordsFixedMessagesByTheirId) {
  const struct {
    const char* name;
    OperatorMessage message;
    const char* preview;
  } cases[] = {
      {"sending", OperatorMessage::Sending, "náhled: objednávky - data by se odeslala\n"},
      {"done", OperatorMessage::Done, "náhled: konec náhledu, nic se nezapsalo\n"},
      {"no changes", OperatorMessage::NoChanges,
       "náhled: Na serveru nejsou změny; čas přečtení by se zapsal na server.\n"},
      {"changes written", OperatorMessage::ChangesWritten,
       "náhled: Změny by se zapsaly do jídelny a na serveru by se označily jako přečtené; protokol je ve složce "
       "náhledu.\n"},
      {"unread changes", OperatorMessage::UnreadChanges,
       "náhled: Na serveru jsou změny, proveďte příjem dat: odeslání by bylo odmítnuto. Nejdřív stiskněte „načíst "
       "změny z internetu“ (na příkazové řádce lunvera import), potom data odešlete znovu.\n"},
      {"transferred", OperatorMessage::Transferred, "náhled: Data by se přenesla na server; nic se nepřeneslo.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string stage = c.message == OperatorMessage::Sending ? cz("objednávky") : "";
    const std::string real = stage + operatorMessageText(c.message);
    std::ostringstream preview;
    ConsoleShell dry(preview, false, "náhled: ");
    dry.setStatus(c.message, stage);
    EXPECT_EQ(c.preview, preview.str());

    std::ostringstream shown;
    ConsoleShell run(shown, false);
    run.setStatus(c.message, stage);
    EXPECT_EQ(utf8FromCp1250(real) + "\n", shown.str());

    std::ostringstream own;
    ConsoleShell ownText(own, false, "náhled: ");
    ownText.setStatus(real);
    EXPECT_EQ("náhled: " + utf8FromCp1250(real) + "\n", own.str());
  }
  // A box with a fixed message is worded the same way; a preview's confirmation is not answered in the text.
  std::ostringstream err;
  ConsoleShell dry(err, false, "náhled: ");
  EXPECT_EQ(dry.messageBox(BoxKind::Confirmation, OperatorMessage::ChangesWritten), BoxAnswer::No);
  EXPECT_EQ(dry.messageBox(BoxKind::Error, OperatorMessage::UnreadChanges), BoxAnswer::Ok);
  EXPECT_EQ(
      "náhled: Změny by se zapsaly do jídelny a na serveru by se označily jako přečtené; protokol je ve složce "
      "náhledu.\n"
      "náhled: Na serveru jsou změny, proveďte příjem dat: odeslání by bylo odmítnuto. Nejdřív stiskněte „načíst "
      "změny z internetu“ (na příkazové řádce lunvera import), potom data odešlete znovu.\n",
      err.str());
}
