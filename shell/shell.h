#pragma once
// What the operations (import, upload) show to and ask of the operator while they run, and nothing else: progress,
// status, boxes and questions. What they run for comes in as a RunContext; how they ended goes back as a value.
// TForm1 implements it on screen, ConsoleShell on standard error, RecordingShell for tests and benchmarks. All texts
// are Windows-1250.

#include <string>

#include "shell/operator_message.h"

/// Kind of the platform's standard message box.
enum class BoxKind { Information, Error, Confirmation };
/// What the operator answered: OK for information and error boxes, Yes or No for a confirmation.
enum class BoxAnswer { Ok, Yes, No };
/// The main window's command buttons Button1 to Button4, numbered in their order on the window.
enum class Button { Import = 1, Upload = 2, Settings = 3, Update = 4 };

class Shell {
 public:
  virtual ~Shell() = default;

  /// Button1 to Button4. A Shell without buttons ignores them.
  virtual void setButtonEnabled(Button button, bool enabled) {
    (void)button;
    (void)enabled;
  }
  virtual void setButtonVisible(Button button, bool visible) {
    (void)button;
    (void)visible;
  }

  /// The status label `Label1` shows `text`.
  void setStatus(const std::string& text) { showStatus(text, OperatorMessage::Other); }
  /// The status label shows the fixed `message`; Sending follows `stageStatus`.
  void setStatus(OperatorMessage message, const std::string& stageStatus = "") {
    showStatus(stageStatus + operatorMessageText(message), message);
  }
  /// What the status label shows: `text`, which is the fixed `message` unless that is Other.
  virtual void showStatus(const std::string& text, OperatorMessage message) = 0;

  /// The progress bar `suiProgressBar1`, its range starting at 0. A Shell without a bar ignores its visibility.
  virtual void setProgressVisible(bool visible) { (void)visible; }
  virtual void setProgressMaximum(int maximum) = 0;
  virtual void setProgressPosition(int position) = 0;

  /// The platform's standard message box with `text`: OK alone for Information and Error, Yes and No for
  /// Confirmation.
  BoxAnswer messageBox(BoxKind kind, const std::string& text) { return showBox(kind, text, OperatorMessage::Other); }
  /// The standard message box with the fixed `message`.
  BoxAnswer messageBox(BoxKind kind, OperatorMessage message) {
    return showBox(kind, operatorMessageText(message), message);
  }
  /// What a message box shows: `text`, which is the fixed `message` unless that is Other.
  virtual BoxAnswer showBox(BoxKind kind, const std::string& text, OperatorMessage message) = 0;

  /// Shows the protocol file `fileName` (Windows-1250, in the working directory) to the operator and returns when
  /// it has been closed.
  virtual void showProtocol(const std::string& fileName) = 0;

  /// The operation begins its stage `name` (lower-case ASCII, a file name's part: "novi-stravnici"); the stage
  /// lasts until the next one begins or the operation ends. The window shows nothing of it; unattended runs and
  /// the journal file statements and rows under it.
  virtual void beginStage(const std::string& name) { (void)name; }
  /// The number of rows the current stage takes from its source.
  virtual void stageRows(int rows) { (void)rows; }
  /// The current stage kept a file for the office (the change protocol's dated copy) at `path`, as the system
  /// gives it; the journal names it.
  virtual void keptFile(const std::string& path) { (void)path; }
};
