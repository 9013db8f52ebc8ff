#pragma once
// The main window `Form1`: four command buttons, the progress bar and the status label over the band of the two
// small buttons. It owns the SQL components and the settings-file reader, and offers the operations the Shell
// services. Each click runs one operation to its end on the operation thread, inside guarded(), which shows any
// error in the error box; the window keeps painting and answering meanwhile, and further clicks do nothing.

#include <QDialog>
#include <QWidget>
#include <functional>
#include <string>

#include "app/run/program_settings.h"
#include "app/run/transfer_outcome.h"
#include "app/window/operation_thread.h"
#include "app/window/queued_shell.h"
#include "db/components.h"
#include "shell/shell.h"

class QLabel;
class QPushButton;
class Dotaz;
class ProgressBar;
class Tpracuji;

/// The status line after "nastavení" wrote the settings (Windows-1250).
std::string settingsWrittenText();
/// The status line after an error ended a transfer: how to try again (Windows-1250).
std::string retryStatusText();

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
  /// settings) and closes the canteen connection. Each command that uses a database first checks with
  /// requireSettings that the ICO and the passwords it needs are there.
  void FormShow();

  /// Once, when the program has started and the window is shown: when the settings file is missing or lacks a
  /// password (setupGaps), says so in a question box and, on "Ano", makes a missing file (createSettingsFile) and
  /// opens it by `openSettingsFile`. Returns whether the settings had gaps. REQUIRES: FormShow has run.
  bool offerSetup();
  /// How offerSetup opens the settings file; openSettingsFileForEditing unless a test sets another.
  std::function<void(const std::string& path)> openSettingsFile;

  void Button1Click(QObject* Sender);  // change import
  void Button2Click(QObject* Sender);  // upload
  void Button3Click(QObject* Sender);  // web service settings; the status line says when they were written
  void Button4Click(QObject* Sender);  // version check

  /// Runs database or network work of the interface (the settings dialog's read and write) on the operation
  /// thread while the windows stay live; rethrows what it threw. REQUIRES: on the interface thread, no other
  /// work running.
  void runOnWorker(const std::function<void()>& work) { operations_.run(work); }
  /// Whether a click's operation is running (further clicks do nothing until it ends).
  bool operationRunning() const { return operationRunning_; }

  // Shell
  std::string schoolIco() const override { return schoolIco_; }
  std::string settingsFile() const override { return settings_.path; }
  void setButtonEnabled(Button button, bool enabled) override;
  void setButtonVisible(Button button, bool visible) override;
  void showStatus(const std::string& text, OperatorMessage message) override;
  void setProgressVisible(bool visible) override;
  void setProgressMaximum(int maximum) override;
  void setProgressPosition(int position) override;
  BoxAnswer showBox(BoxKind kind, const std::string& text, OperatorMessage message) override;
  /// By the viewer of the settings' [Protocol] Viewer, or the program's own (see showProtocolFile).
  void showProtocol(const std::string& fileName) override;
  void dotaz(const std::string& text, DotazIcon icon) override;
  void showWorking(const std::string& text) override;
  void hideWorking() override;
  void freeWorking() override;
  bool startProgram(const std::string& commandLine, bool hidden, bool wait) override;
  void terminateApplication() override;

 protected:
  void showEvent(QShowEvent* event) override;
  /// While an operation runs the window stays: it closes when the operation has ended.
  void closeEvent(QCloseEvent* event) override;

 private:
  QPushButton* button(Button which) const;
  /// Runs one click's `action` inside guarded() unless another one runs; then a close asked for meanwhile.
  void exclusive(const std::function<void()>& action);
  /// Runs one transfer (runTransfer) journaled as `operation`, its body on the operation thread; its error goes
  /// to the error box.
  void transfer(const char* operation, const std::function<TransferOutcome(Shell&)>& body);
  /// Where the import keeps its record of the school on the web database (importRecordStem).
  std::string recordStem() const;

  std::string schoolIco_;
  ProgramSettings settings_;
  Components components_;
  Dotaz* dotaz_;
  Tpracuji* pracuji_ = nullptr;
  bool formShown_ = false;
  bool operationRunning_ = false;
  bool closePending_ = false;
  OperationThread operations_;
  // What the operations on the operation thread talk to: this window, through queued calls.
  QueuedShell workerShell_{*this, this};
};
