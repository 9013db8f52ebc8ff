#include "app/cli/console_shell.h"

#include <algorithm>
#include <utility>

#include "base/cp1250.h"

namespace {
constexpr int kBarCells = 30;

// "1 řádek", "3 řádky", "5 řádků" (Windows-1250): the noun agrees with the number as Czech wants.
std::string rowsText(int rows) {
  const char* noun = rows == 1 ? "řádek" : rows >= 2 && rows <= 4 ? "řádky" : "řádků";
  return std::to_string(rows) + " " + cz(noun);
}
}  // namespace

std::string previewText(const std::string& text, OperatorMessage message) {
  switch (message) {
    case OperatorMessage::Other:
      break;
    case OperatorMessage::Sending:
      // The stage's own status stays; only what follows it is worded.
      return text.substr(0, text.size() - operatorMessageText(message).size()) + cz(" - data by se odeslala");
    case OperatorMessage::Done:
      return cz("konec náhledu, nic se nezapsalo");
    case OperatorMessage::NoChanges:
      return cz("Na serveru nejsou změny; čas přečtení by se zapsal na server.");
    case OperatorMessage::ChangesWritten:
      return cz(
          "Změny by se zapsaly do jídelny a na serveru by se označily jako přečtené; protokol je ve složce náhledu.");
    case OperatorMessage::UnreadChanges:
      // The refusal's first sentence is worded; what it says to do first (and what blocks) stays.
      return cz("Na serveru jsou změny, proveďte příjem dat: odeslání by bylo odmítnuto.") +
             text.substr(std::min(text.size(), unreadChangesSentence().size()));
    case OperatorMessage::Transferred:
      return cz("Data by se přenesla na server; nic se nepřeneslo.");
  }
  return text;
}

ConsoleShell::ConsoleShell(std::ostream& err, bool progressBar, std::string prefix)
    : err_(err), progressBar_(progressBar), prefix_(std::move(prefix)) {}

void ConsoleShell::endBar() {
  if (drawn_ < 0) return;
  err_ << "\n";
  drawn_ = -1;
}

void ConsoleShell::line(const std::string& text) {
  endBar();
  // Texts made of several lines in a box (CR between them) stay on one line.
  std::string flat = utf8FromCp1250(text);
  for (char& c : flat)
    if (c == '\r' || c == '\n') c = ' ';
  err_ << prefix_ << flat << std::endl;
}

void ConsoleShell::showStatus(const std::string& text, OperatorMessage message) {
  if (!text.empty()) line(prefix_.empty() ? text : previewText(text, message));
}

void ConsoleShell::setProgressPosition(int position) {
  if (!progressBar_) return;
  if (maximum_ <= 0) return;
  int cells = static_cast<int>(static_cast<long long>(position) * kBarCells / maximum_);
  cells = cells < 0 ? 0 : cells > kBarCells ? kBarCells : cells;
  // Only a change of the filled width is drawn (positions come more often than a cell fills). A bar set back to its
  // start after a line (the stage's rows were sent) is not drawn again as if nothing had been done.
  if (cells == drawn_ || (drawn_ < 0 && position <= 0)) return;
  drawn_ = cells;
  err_ << "\r" << prefix_ << "[" << std::string(static_cast<size_t>(cells), '#')
       << std::string(static_cast<size_t>(kBarCells - cells), '.') << "] " << position << "/" << maximum_ << std::flush;
}

BoxAnswer ConsoleShell::showBox(BoxKind kind, const std::string& shown, OperatorMessage message) {
  const std::string text = prefix_.empty() ? shown : previewText(shown, message);
  switch (kind) {
    case BoxKind::Information:
    case BoxKind::Error:
      line(text);
      return BoxAnswer::Ok;
    case BoxKind::Confirmation:
      // The only question, "Zobrazit protokol?", answered No; a preview's wording asks nothing.
      line(prefix_.empty() ? text + cz(" ne") : text);
      return BoxAnswer::No;
  }
  return BoxAnswer::Ok;
}

void ConsoleShell::beginStage(const std::string& name) {
  endStages();
  stage_ = name;
  rows_ = -1;
  if (onStage) onStage(name);
}

void ConsoleShell::endStages() {
  // Stages without a source of rows (the checks, the closing script) print nothing of their own.
  if (!stage_.empty() && rows_ >= 0) line(stage_ + ": " + rowsText(rows_));
  stage_.clear();
}
