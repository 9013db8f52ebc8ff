#pragma once
// The Shell of unattended runs: no window and no display. What the window would show goes to standard error as
// lines of UTF-8 text; every question gets the answer an unattended run must give.

#include <functional>
#include <ostream>
#include <string>

#include "shell/shell.h"

/// A dry run's wording of the status or box `text` (Windows-1250) that is the fixed `message`: what the real run
/// would have done, never that it was done. Texts of their own, and those that only report what was read, stay.
std::string previewText(const std::string& text, OperatorMessage message);

class ConsoleShell : public Shell {
 public:
  /// Lines go to `err`, each started by `prefix` (UTF-8); `progressBar` draws a bar per stage (standard error is a
  /// terminal). A `prefix` marks a dry run: every text that would say something was done says instead what would
  /// have been done (see previewText).
  ConsoleShell(std::ostream& err, bool progressBar, std::string prefix = "");

  /// Called when a stage begins, with its name (the dry run files its statements by it).
  std::function<void(const std::string& stage)> onStage;

  /// Prints the last stage's rows ("<stage>: 5 řádků", "1 řádek", "3 řádky") when it reported any.
  void endStages();

  void showStatus(const std::string& text, OperatorMessage message) override;
  void setProgressMaximum(int maximum) override { maximum_ = maximum; }
  void setProgressPosition(int position) override;
  /// Information and error boxes are printed; a confirmation is printed and answered No (the protocol is not
  /// opened).
  BoxAnswer showBox(BoxKind kind, const std::string& text, OperatorMessage message) override;
  /// Never asked: an unattended run answers "Zobrazit protokol?" with No.
  void showProtocol(const std::string&) override {}
  void beginStage(const std::string& name) override;
  void stageRows(int rows) override { rows_ = rows; }

 private:
  void line(const std::string& cp1250Text);
  void endBar();

  std::ostream& err_;
  bool progressBar_;
  std::string prefix_;
  std::string stage_;
  int rows_ = -1;
  int maximum_ = 100;
  int drawn_ = -1;  // filled cells of the bar on screen; -1: no bar on the current line
};
