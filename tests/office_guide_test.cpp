// The office guide's table of messages has a row for every message an operator can meet: each fixed message of
// the operations (the catalogue in shell/operator_message), the import's and the upload's errors that say what was
// written, the status lines and the databases' headlines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/run/error_hint.h"
#include "app/run/transfer_status.h"
#include "base/cp1250.h"
#include "base/error.h"
#include "import/import_messages.h"
#include "shell/operator_message.h"
#include "support/files.h"
#include "upload/upload_errors.h"

namespace {

// The table under the guide's heading "Když se objeví chyba", as UTF-8, on one line.
std::string messageTable() {
  const std::string guide = readFile(LUNVERA_SOURCE_DIR "/docs/prirucka-kancelar.html");
  const size_t section = guide.find("<h2 id=\"chyby\">");
  const size_t start = guide.find("<table>", section);
  const size_t end = guide.find("</table>", start);
  EXPECT_NE(section, std::string::npos);
  EXPECT_NE(end, std::string::npos);
  // As a browser shows it: a line break inside a quote reads as a space.
  std::string table = guide.substr(start, end - start);
  std::replace(table.begin(), table.end(), '\n', ' ');
  return table;
}

// What a row must quote of a message: its first sentence up to its stop, without the " - " that joins a status
// to its stage.
std::string quoted(const std::string& message) {
  std::string text = utf8FromCp1250(message);
  if (text.rfind(" - ", 0) == 0) text = text.substr(3);
  const size_t end = text.find_first_of(".?:\n");
  return text.substr(0, end);
}

TEST(OfficeGuide, EveryOperatorMessageHasARow) {
  const std::string table = messageTable();
  // The catalogue's ids run from Other (no text of its own) to the last one with a text.
  int ids = 0;
  for (int id = static_cast<int>(OperatorMessage::Other) + 1;; ++id) {
    const std::string text = operatorMessageText(static_cast<OperatorMessage>(id));
    if (text.empty()) break;
    ++ids;
    EXPECT_NE(table.find(quoted(text)), std::string::npos) << "message " << id << ": " << quoted(text);
  }
  EXPECT_GE(ids, 6);
}

TEST(OfficeGuide, ImportErrorsThatSayWhatWasWrittenHaveRows) {
  const std::string table = messageTable();
  const AppError cause = AppError::sql("x");
  struct Case {
    const char* name;
    std::string message;  // Windows-1250
  } cases[] = {
      {"unknown school", AppError::unknownSchool("60418273", "").message()},
      {"nothing written", importNothingWritten(cause).message().substr(cause.message().size() + 1)},
      {"written, not stamped", importWrittenNotStamped(cause).message().substr(cause.message().size() + 1)},
  };
  for (const Case& c : cases) {
    std::string head = quoted(c.message);
    head = head.substr(0, head.find(" IČO") == std::string::npos ? head.size() : head.find(" IČO") + 4);
    head = head.substr(0, head.find(','));
    EXPECT_NE(table.find(head), std::string::npos) << c.name << ": " << head;
  }
}

}  // namespace

namespace {

bool hasRow(const std::string& table, const std::string& utf8) { return table.find(utf8) != std::string::npos; }

}  // namespace

// The main window's status lines after a transfer and while a database call is late, the upload's note of where
// it stopped and the databases' headlines by cause: each as the table quotes it.
TEST(OfficeGuide, StatusLinesAndDatabaseHeadlinesHaveRows) {
  const std::string table = messageTable();
  for (TransferOutcome outcome : {TransferOutcome::Done, TransferOutcome::Failed, TransferOutcome::Refused})
    for (bool import : {false, true})
      for (bool upload : {false, true}) {
        const std::string status = utf8FromCp1250(statusAfterTransfer(outcome, {import, upload}));
        EXPECT_TRUE(hasRow(table, "„" + status + "“")) << status;
      }
  for (DatabaseWait::Database database : {DatabaseWait::Database::Web, DatabaseWait::Database::Canteen}) {
    const std::string connecting = utf8FromCp1250(waitStatusText({database, true, 15, {}}, 0));
    EXPECT_TRUE(hasRow(table, "„" + connecting + "“")) << connecting;
    std::string late = utf8FromCp1250(waitStatusText({database, false, 600, {}}, 12));
    late.replace(late.find("12 s z 600 s"), 12, "… s z … s");
    EXPECT_TRUE(hasRow(table, "„" + late + "“")) << late;
  }
  for (int number : {1, 4}) {
    std::string note = utf8FromCp1250(uploadStopped(AppError::sql("x"), "x", number, 9).message());
    note = note.substr(note.find('\n') + 1);
    note = note.substr(0, note.find(" „"));
    EXPECT_TRUE(hasRow(table, "„… " + note + " …“")) << note;
  }
  for (ErrorCause cause :
       {ErrorCause::Unreachable, ErrorCause::LoginRefused, ErrorCause::TimedOut, ErrorCause::Statement}) {
    AppError error = AppError::sql("x").withCause(cause);
    ErrorOrigin origin;
    origin.kind = ErrorOrigin::Kind::CanteenDatabase;
    origin.host = "h";
    origin.database = "d";
    origin.statementTimeout = 600;
    error.setOrigin(origin);
    std::string headline = utf8FromCp1250(errorHeadline(error));
    headline = headline.substr(headline.find("na h:0 ") + 7);
    if (const size_t limit = headline.find("600"); limit != std::string::npos) headline.replace(limit, 3, "…");
    headline = headline.substr(0, headline.find(':'));
    EXPECT_TRUE(hasRow(table, "„… " + headline)) << headline;
  }
}
