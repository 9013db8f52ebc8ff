#pragma once
// The main window `Form1`: four command buttons, the progress bar and the status label over the band of the two
// small buttons. It owns the SQL components and the settings-file reader, and shows what the operations report
// through the Shell. Each click runs one operation to its end on the operation thread, inside guarded(), which
// shows any error in the error box; the window keeps painting and answering meanwhile, and further clicks do
// nothing. What an operation returns the window words itself: the version check's message in `dotaz`, the
// setup program started and the program ended.

#include <QDialog>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "app/run/program_settings.h"
#include "app/run/transfer_run.h"
#include "app/window/dotaz.h"
#include "app/window/operation_thread.h"
#include "app/window/queued_shell.h"
#include "db/components.h"
#include "db/wait_notice.h"
#include "shell/shell.h"

class QLabel;
class QTimer;
class QPushButton;
class ProgressBar;
class Tpracuji;

/// The status line after "nastavení" wrote the settings (Windows-1250).
std::string settingsWrittenText();

class TForm1 : public QWidget, public Shell {
  Q_OBJECT
 public:
  /// `settingsPath`: the settings file FormShow reads (see settings_location.h), by default the one beside the
  /// program; the window's runs are locked and journaled by it too.
  explicit TForm1(std::string settingsPath = settingsFilePath());
  /// Destroys the working window and the dialogs and closes both connections.
  ~TForm1() override;

  QPushButton* Button1;
  QPushButton* Button2;
  QPushButton* Button3;
  QPushButton* Button4;
  ProgressBar* suiProgressBar1;
  QLabel* Label1;

  /// The web service settings dialog, created hidden by the program body after the main window; owned by the
  /// main window when created with it as parent. Button3Click does nothing while it is null.
  QDialog* Finternet2 = nullptr;

  SettingsFile FormStorage1;
  Components& components() { return components_; }
  Dotaz& dotazDialog() { return *dotaz_; }
  /// The working window while an operation has one, else null.
  Tpracuji* pracuji() const { return pracuji_; }

  /// Runs once, when the window is first shown: reads the settings file (the school ICO and both connections'
  /// settings) and closes the canteen connection. Each command reads the file again as it is at its click and
  /// checks with requireSettings that the ICO and the passwords it needs are there; a connection whose settings
  /// changed is closed and opens with the new ones (applyConnectionSettings).
  void FormShow();
  /// The settings as last read.
  const ProgramSettings& settings() const { return settings_; }

  /// Once, when the program has started and the window is shown: when the settings file is missing or lacks a
  /// password (setupGaps), says so in a question box and, on "Ano", makes a missing file (createSettingsFile) and
  /// opens it by `openSettingsFile`. Returns whether the settings had gaps. REQUIRES: FormShow has run.
  bool offerSetup();
  /// How offerSetup opens the settings file; openSettingsFileForEditing unless a test sets another.
  std::function<void(const std::string& path)> openSettingsFile;

  void Button1Click(QObject* Sender);  // change import
  void Button2Click(QObject* Sender);  // upload
  void Button3Click(QObject* Sender);  // web service settings; the status line says when they were written
  /// Version check: the check on the operation thread under the working window, then its message in `dotaz`; a
  /// newer release that was fetched starts the setup program and ends the application.
  void Button4Click(QObject* Sender);

  /// Runs database or network work of the interface (the settings dialog's read and write) on the operation
  /// thread while the windows stay live; rethrows what it threw. REQUIRES: on the interface thread, no other
  /// work running.
  void runOnWorker(const std::function<void()>& work) { operations_.run(work); }
  /// Whether a click's operation is running (further clicks do nothing until it ends).
  bool operationRunning() const { return operationRunning_; }

  // Shell
  void setButtonEnabled(Button button, bool enabled) override;
  void setButtonVisible(Button button, bool visible) override;
  void showStatus(const std::string& text, OperatorMessage message) override;
  void setProgressVisible(bool visible) override;
  void setProgressMaximum(int maximum) override;
  void setProgressPosition(int position) override;
  BoxAnswer showBox(BoxKind kind, const std::string& text, OperatorMessage message) override;
  /// By the viewer of the settings' [Protocol] Viewer, or the program's own (see showProtocolFile).
  void showProtocol(const std::string& fileName) override;

  /// The message dialog `dotaz` with `text`, one button "OK" and `icon`; returns when it is closed.
  void dotaz(const std::string& text, DotazIcon icon);
  /// The working window `Tpracuji`: made with its text, shown, brought to the front and painted.
  void showWorking(const std::string& text);
  /// Hides the working window; it stays until freeWorking (or the main window's end).
  void hideWorking();
  void freeWorking();
  /// Asks the application to end: quit, process messages, close the main window.
  void terminateApplication();

 protected:
  void showEvent(QShowEvent* event) override;
  /// While an operation runs the window stays: it closes when the operation has ended.
  void closeEvent(QCloseEvent* event) override;

 private:
  QPushButton* button(Button which) const;
  /// Told on the interface thread what the operation's database call waits for now (null: nothing).
  void setWait(std::optional<DatabaseWait> wait);
  /// Shows the wait's text (waitStatusText) while it has one, else the operation's last status.
  void refreshStatus();
  /// Runs one click's `action` inside guarded() unless another one runs; then a close asked for meanwhile.
  void exclusive(const std::function<void()>& action);
  /// Runs one transfer (runTransfer) of `operations` journaled as `operation`, its operations on the operation
  /// thread; its error goes to the error box.
  void transfer(const char* operation, TransferOperations operations);

  ProgramSettings settings_;
  Components components_;
  Dotaz* dotaz_;
  Tpracuji* pracuji_ = nullptr;
  /// The status the operation set last; the status line shows it unless a late wait is shown over it.
  QString status_;
  std::optional<DatabaseWait> wait_;
  QTimer* waitTimer_;
  bool formShown_ = false;
  bool operationRunning_ = false;
  bool closePending_ = false;
  OperationThread operations_;
  // What the operations on the operation thread talk to: this window, through queued calls.
  QueuedShell workerShell_{*this, this};
};
