#include "app/cli/console_shell.h"

#include <utility>

#include "base/cp1250.h"
#include "base/platform.h"

namespace {
constexpr int kBarCells = 30;

// "1 řádek", "3 řádky", "5 řádků" (Windows-1250): the noun agrees with the number as Czech wants.
std::string rowsText(int rows) {
  const char* noun = rows == 1 ? "řádek" : rows >= 2 && rows <= 4 ? "řádky" : "řádků";
  return std::to_string(rows) + " " + cz(noun);
}
}  // namespace

std::string previewWording(const std::string& text) {
  static const std::string sending = cz(" - odesílám data");
  if (text.size() > sending.size() && text.compare(text.size() - sending.size(), sending.size(), sending) == 0)
    return text.substr(0, text.size() - sending.size()) + cz(" - data by se odeslala");
  static const std::pair<const char*, const char*> wordings[] = {
      {"hotovo", "konec náhledu, nic se nezapsalo"},
      {"Na serveru nejsou změny.", "Na serveru nejsou změny; čas přečtení by se zapsal na server."},
      {"Změny zapsány. Zobrazit protokol?",
       "Změny by se zapsaly do jídelny a na serveru by se označily jako přečtené; protokol je ve složce náhledu."},
      {"Přeneseno na server.", "Data by se přenesla na server; nic se nepřeneslo."},
  };
  for (const auto& [real, preview] : wordings)
    if (text == cz(real)) return cz(preview);
  // The upload's refusal: its first sentence, then what it tells to do first.
  static const std::string unread = cz("Na serveru jsou změny, proveďte příjem dat.");
  if (text.compare(0, unread.size(), unread) == 0)
    return cz("Na serveru jsou změny, proveďte příjem dat: odeslání by bylo odmítnuto.") + text.substr(unread.size());
  return text;
}

ConsoleShell::ConsoleShell(std::ostream& err, std::string ico, bool progressBar, std::string prefix)
    : err_(err), ico_(std::move(ico)), progressBar_(progressBar), prefix_(std::move(prefix)) {}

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

void ConsoleShell::setStatus(const std::string& text) {
  if (!text.empty()) line(prefix_.empty() ? text : previewWording(text));
}

void ConsoleShell::setProgressPosition(int position) {
  if (!progressBar_) return;
  const int span = maximum_ - minimum_;
  if (span <= 0) return;
  int cells = static_cast<int>(static_cast<long long>(position - minimum_) * kBarCells / span);
  cells = cells < 0 ? 0 : cells > kBarCells ? kBarCells : cells;
  // Only a change of the filled width is drawn (positions come more often than a cell fills). A bar set back to its
  // start after a line (the stage's rows were sent) is not drawn again as if nothing had been done.
  if (cells == drawn_ || (drawn_ < 0 && position <= minimum_)) return;
  drawn_ = cells;
  err_ << "\r" << prefix_ << "[" << std::string(static_cast<size_t>(cells), '#')
       << std::string(static_cast<size_t>(kBarCells - cells), '.') << "] " << position << "/" << maximum_ << std::flush;
}

BoxAnswer ConsoleShell::messageBox(BoxKind kind, const std::string& shown) {
  const std::string text = prefix_.empty() ? shown : previewWording(shown);
  switch (kind) {
    case BoxKind::Information:
      line(text);
      return BoxAnswer::Ok;
    case BoxKind::Error:
      if (errorBox.empty()) errorBox = text;
      line(text);
      return BoxAnswer::Ok;
    case BoxKind::Confirmation:
      // The only question, "Zobrazit protokol?", answered No; a preview's wording asks nothing.
      line(prefix_.empty() ? text + cz(" ne") : text);
      return BoxAnswer::No;
  }
  return BoxAnswer::Ok;
}

void ConsoleShell::dotaz(const std::string& text, DotazIcon icon) {
  if (icon == DotazIcon::Stop) dotazStop = true;
  line(text);
}

bool ConsoleShell::startProgram(const std::string& commandLine, bool hidden, bool wait) {
  return StartProgram(commandLine, hidden, wait);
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
