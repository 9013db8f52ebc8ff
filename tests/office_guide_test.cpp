// The office guide's table of messages has a row for every message an operator can meet: each fixed message of
// the operations (the catalogue in shell/operator_message) and the import's errors that say what was written.
#include <gtest/gtest.h>

#include <string>

#include "base/cp1250.h"
#include "base/error.h"
#include "import/import_messages.h"
#include "shell/operator_message.h"
#include "support/files.h"

namespace {

// The table under the guide's heading "Když se objeví chyba", as UTF-8.
std::string messageTable() {
  const std::string guide = readFile(LUNVERA_SOURCE_DIR "/docs/prirucka-kancelar.html");
  const size_t section = guide.find("<h2 id=\"chyby\">");
  const size_t start = guide.find("<table>", section);
  const size_t end = guide.find("</table>", start);
  EXPECT_NE(section, std::string::npos);
  EXPECT_NE(end, std::string::npos);
  return guide.substr(start, end - start);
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
