/*
 * Builds the fixed-size main window and carries out both its button clicks and the Shell calls
 * that operations make. A click goes through exclusive, which marks an operation as running, runs
 * the action inside guarded() and then performs a close asked for meanwhile. Database and network
 * work goes to operations_, whose run keeps the event loop turning, and that work reports back
 * through workerShell_, which queues each Shell call to this window. The busy and wait handlers
 * set in the constructor likewise move to the interface thread, and the status line joins the last
 * status with the current database wait.
 */
#include "app/window/tform1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <cstdio>

#include "app/run/application_title.h"
#include "app/run/first_start.h"
#include "app/run/state_folder.h"
#include "app/run/transfer_status.h"
#include "app/run/update_answer.h"
#include "app/window/error_box.h"
#include "app/window/finternet2.h"
#include "app/window/fonts.h"
#include "app/window/look.h"
#include "app/window/progress_bar.h"
#include "app/window/protocol_viewer.h"
#include "app/window/settings_opener.h"
#include "app/window/tpracuji.h"
#include "base/cp1250.h"
#include "base/platform.h"
#include "db/busy.h"
#include "update/version_check.h"

namespace {

// Only warnings and worse are shown by default; the info line of FormShow needs the category
// enabled.
Q_LOGGING_CATEGORY(settingsLog, "lunvera.settings", QtWarningMsg)

QPushButton* makeButton(QWidget* parent, const std::string& caption, int left, int top, int width, int pixelSize) {
  auto* button = new QPushButton(toQString(caption), parent);
  button->setGeometry(left, top, width, 41);
  button->setFont(tahomaFont(pixelSize));
  button->setAutoDefault(false);
  button->setDefault(false);
  button->setFocusPolicy(Qt::StrongFocus);
  return button;
}

}  // namespace

std::string settingsWrittenText() { return cz("Nastavení internetu zapsáno."); }

TForm1::TForm1(std::string settingsPath)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint),
      FormStorage1(std::move(settingsPath)),
      components_(WebSettings{}, CanteenSettings{}) {
  setWindowTitle(toQString(cz("Internetové odhlašování - komunikace")));
  setFixedSize(532, 134);
  setFont(tahomaFont(11));

  Button1 = makeButton(this, cz("načíst změny z internetu"), 25, 25, 210, 16);
  Button2 = makeButton(this, cz("odeslat data na internet"), 285, 25, 210, 16);
  Button3 = makeButton(this, cz("nastavení"), 25, 78, 86, 16);
  // The caption's line break puts it on two lines.
  Button4 = makeButton(this, cz("kontrola\nnové verze"), 409, 78, 86, 13);

  suiProgressBar1 = new ProgressBar(this);
  suiProgressBar1->setGeometry(25, 80, 470, 17);
  suiProgressBar1->setMinimum(0);
  suiProgressBar1->setMaximum(100);
  // Hidden at 50 of 0..100 until an operation shows it and sets its maximum and position.
  suiProgressBar1->setPosition(50);
  suiProgressBar1->hide();

  Label1 = new QLabel(this);
  Label1->setGeometry(25, 103, 470, 16);
  // The fixed size keeps a long status from growing the label over the window's edge.
  Label1->setFixedSize(470, 16);
  Label1->setFont(tahomaFont(13));
  Label1->setAlignment(Qt::AlignCenter);
  // The label lies over the lower part of Button3 and Button4: clicks there belong to the buttons.
  Label1->setAttribute(Qt::WA_TransparentForMouseEvents);

  setTabOrder(Button1, Button2);
  setTabOrder(Button2, Button3);
  setTabOrder(Button3, Button4);

  dotaz_ = new Dotaz(this);

  // Each click passes its own button as the sender.
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(Button2); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(Button3); });
  connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(Button4); });

  // The busy pointer while a connection opens or closes, a query runs or a script executes; the pointer belongs
  // to the interface thread, so the operation thread's scopes reach it as queued calls.
  setBusyHandler([this](bool busy) {
    // Each true pushes an override cursor and each false pops one, so the busy scopes must report
    // in pairs.
    const auto apply = [busy] {
      if (busy)
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
      else
        QGuiApplication::restoreOverrideCursor();
    };
    // Calls from the operation thread are queued, so they keep their order relative to one
    // another.
    if (QThread::currentThread() == thread())
      apply();
    else
      QMetaObject::invokeMethod(this, apply, Qt::QueuedConnection);
  });

  // What a database call waits for, told from the operation thread; the timer counts a late wait's seconds.
  waitTimer_ = new QTimer(this);
  // Half a second, so the shown count of seconds never lags by more than that.
  waitTimer_->setInterval(500);
  connect(waitTimer_, &QTimer::timeout, this, [this] { refreshStatus(); });
  setWaitHandler([this](const DatabaseWait* wait) {
    std::optional<DatabaseWait> now;
    // The wait is copied, so the queued call carries the value rather than the caller's pointer;
    // null becomes an empty optional, which stops the timer.
    if (wait != nullptr) now = *wait;
    if (QThread::currentThread() == thread())
      setWait(now);
    else
      QMetaObject::invokeMethod(
          this, [this, now] { setWait(now); }, Qt::QueuedConnection);
  });
}

TForm1::~TForm1() {
  // The handlers capture this window; clearing them first keeps the connection closes below from
  // reaching it.
  setBusyHandler({});
  setWaitHandler({});
  delete pracuji_;
  pracuji_ = nullptr;
  // Errors while closing at the end of the program have no one left to be shown to.
  try {
    // Each close has its own try, so a failure of the first one does not skip the second.
    components_.ZConnection1.close();
  } catch (const std::exception&) {
  }
  try {
    components_.ZConnection22.close();
  } catch (const std::exception&) {
  }
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Qt sends a show event on every show; the reading of settings runs only on the first.
  if (formShown_) return;
  formShown_ = true;
  centreOnScreen(this);
  // An error in reading the settings is shown in the error box, named by the settings file's full
  // path.
  guarded(this, fullPath(FormStorage1.path()), [this] { FormShow(); });
}

void TForm1::FormShow() {
  settings_ = readProgramSettings(FormStorage1);
  // Closed before the new settings are set, so the canteen connection opens with them next time.
  components_.ZConnection22.close();
  components_.ZConnection22.setSettings(settings_.canteen);
  components_.ZConnection1.setSettings(settings_.web);
  // Which file was read, without passwords; shown with QT_LOGGING_RULES="lunvera.settings.info=true".
  qCInfo(settingsLog).noquote() << "settings file" << QString::fromLocal8Bit(FormStorage1.path()) << "canteen"
                                << toQString(settings_.canteen.host) + ":" + QString::number(settings_.canteen.port)
                                << "web" << toQString(settings_.web.host) + ":" + QString::number(settings_.web.port);
}

bool TForm1::offerSetup() {
  const SetupGaps gaps = setupGaps(settings_);
  // The return value says only whether gaps exist: true also when the operator answers "No" or an
  // error is shown.
  if (!gaps.any()) return false;
  // Also on standard error, for a start from a terminal or a desktop session's log.
  std::fprintf(stderr, "%s\n", toQString(setupGapsText(gaps)).toLocal8Bit().constData());
  guarded(this, settings_.path, [&] {
    const std::string question =
        gaps.fileMissing ? cz("Vytvořit soubor nastavení a otevřít ho?") : cz("Otevřít soubor nastavení?");
    const std::string text =
        setupGapsText(gaps) + "\n\n" + question + cz(" Uložené změny platí hned od dalšího příkazu.");
    if (messageBox(BoxKind::Confirmation, text) != BoxAnswer::Yes) return;
    if (gaps.fileMissing) createSettingsFile(gaps.path);
    // A test can set openSettingsFile to replace the editor or dialog.
    if (openSettingsFile)
      openSettingsFile(gaps.path);
    else
      openSettingsFileForEditing(this, gaps.path);
  });
  return true;
}

void TForm1::closeEvent(QCloseEvent* event) {
  // The close is only postponed: exclusive calls close() again when the operation has ended.
  if (operationRunning_) {
    closePending_ = true;
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

void TForm1::exclusive(const std::function<void()>& action) {
  // A click that arrives while run() is turning events lands here and is dropped without a
  // message.
  if (operationRunning_) return;
  operationRunning_ = true;
  guarded(this, fullPath(FormStorage1.path()), action);
  operationRunning_ = false;
  // Closed only after the flag is cleared; otherwise closeEvent would postpone the close once
  // more.
  if (closePending_) {
    closePending_ = false;
    close();
  }
}

void TForm1::transfer(const char* operation, TransferOperations operations) {
  exclusive([&] {
    // The file as it is now: an edit made while the window is open counts at the next click.
    settings_ = readProgramSettings(FormStorage1);
    TransferSetup setup{settings_, operation, operations};
    // Operations report through workerShell_, so their Shell calls are queued to this window, and
    // each piece of their work is handed to operations_.run.
    const TransferEnd end = runTransfer(workerShell_, components_, setup,
                                        [this](const std::function<void()>& work) { operations_.run(work); });
    // The transfer's outcome is what the operator sees; a journal that cannot be written is only reported here.
    if (!end.journalError.empty()) std::fprintf(stderr, "lunvera: %s\n", end.journalError.c_str());
    // The buttons stay as the operation left them; the status line says what they allow now.
    setStatus(statusAfterTransfer(end.outcome, {Button1->isEnabled(), Button2->isEnabled()}));
    // The error box comes after the status line has been set.
    if (!end.error.empty()) showErrorBox(this, end.error, end.hint, end.headline);
  });
}

void TForm1::Button1Click(QObject*) { transfer("import", TransferOperations::Import); }

void TForm1::Button2Click(QObject*) { transfer("upload", TransferOperations::Upload); }

void TForm1::Button3Click(QObject*) {
  exclusive([this] {
    // With no settings dialog the click does nothing, not even reading the file.
    if (Finternet2 == nullptr) return;
    settings_ = readProgramSettings(FormStorage1);
    requireSettings(settings_, true, false);
    // Applying settings can close a connection, so it runs on the operation thread like every
    // other use of the connections.
    operations_.run([this] { applyConnectionSettings(components_, settings_); });
    // Only a TFinternet2 receives the run context; another dialog is still shown.
    if (auto* dialog = qobject_cast<TFinternet2*>(Finternet2)) {
      RunContext context;
      context.ico = settings_.schoolIco;
      context.settingsPath = settings_.path;
      dialog->setRunContext(context);
    }
    // Only an accepted dialog changes the status line.
    if (Finternet2->exec() == QDialog::Accepted) setStatus(settingsWrittenText());
  });
}

void TForm1::Button4Click(QObject*) {
  exclusive([this] {
    const UpdateContext context = currentUpdateContext(FormStorage1);
    // The working window is shown before the check, and showWorking paints it before run() starts.
    showWorking(updateWorkingText());
    UpdateFound found;
    try {
      // found is written on the operation thread; run() returns only after the job has ended, so
      // reading it afterwards is in order.
      operations_.run([&] { found = checkForUpdate(context); });
    } catch (...) {
      // The hidden working window is left to the main window.
      hideWorking();
      throw;
    }
    hideWorking();
    const UpdateAnswer answer = updateAnswer(found, context, fullPath(FormStorage1.path()));
    dotaz(answer.text, answer.stop ? DotazIcon::Stop : DotazIcon::Information);
    // A fetched setup program is started and the application asked to end; freeWorking below still
    // runs afterwards.
    if (!found.setupProgram.empty()) {
      // By its full path: the program directory is not on the search path here.
      StartProgram("\"" + found.setupProgram + "\"", false, false);
      terminateApplication();
    }
    freeWorking();
  });
}

QPushButton* TForm1::button(Button which) const {
  switch (which) {
    case Button::Import:
      return Button1;
    case Button::Upload:
      return Button2;
    case Button::Settings:
      return Button3;
    case Button::Update:
      return Button4;
  }
  // Every listed button returns above; another value gives null, and the setters then do nothing.
  return nullptr;
}

void TForm1::setButtonEnabled(Button which, bool enabled) {
  if (QPushButton* b = button(which)) b->setEnabled(enabled);
}

void TForm1::setButtonVisible(Button which, bool visible) {
  if (QPushButton* b = button(which)) b->setVisible(visible);
}

void TForm1::showStatus(const std::string& text, OperatorMessage) {
  status_ = toQString(text);
  // The new status stays hidden while a wait text is shown, and appears when the wait ends.
  refreshStatus();
}

void TForm1::setWait(std::optional<DatabaseWait> wait) {
  wait_ = wait;
  if (wait_)
    waitTimer_->start();
  else
    waitTimer_->stop();
  refreshStatus();
}

void TForm1::refreshStatus() {
  QString shown = status_;
  if (wait_) {
    // Whole seconds since the wait began, rounded down: 2.7 seconds count as 2.
    const auto elapsed = std::chrono::steady_clock::now() - wait_->since;
    const std::string waiting =
        waitStatusText(*wait_, static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count()));
    // An empty wait text leaves the operation's status shown.
    if (!waiting.empty()) shown = toQString(waiting);
  }
  // Set only on a change, so the timer's ticks do not reset an unchanged label.
  if (Label1->text() != shown) Label1->setText(shown);
}

void TForm1::setProgressVisible(bool visible) { suiProgressBar1->setVisible(visible); }

void TForm1::setProgressMaximum(int maximum) { suiProgressBar1->setMaximum(maximum); }

void TForm1::setProgressPosition(int position) { suiProgressBar1->setPosition(position); }

BoxAnswer TForm1::showBox(BoxKind kind, const std::string& text, OperatorMessage) {
  const QString title = toQString(applicationTitle(programFileName()));
  switch (kind) {
    case BoxKind::Information:
      QMessageBox::information(this, title, toQString(text), QMessageBox::Ok);
      return BoxAnswer::Ok;
    case BoxKind::Error:
      QMessageBox::critical(this, title, toQString(text), QMessageBox::Ok);
      return BoxAnswer::Ok;
    case BoxKind::Confirmation:
      // Any button other than Yes, including Escape, counts as "No".
      return QMessageBox::question(this, title, toQString(text), QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes
                 ? BoxAnswer::Yes
                 : BoxAnswer::No;
  }
  // Reached only for a kind outside the three handled above.
  return BoxAnswer::Ok;
}

void TForm1::showProtocol(const std::string& fileName) {
  // The viewer named by the [Protocol] Viewer key, or the platform's default when the key is
  // absent.
  showProtocolFile(this, fileName, FormStorage1.readString("Protocol", "Viewer", defaultProtocolViewer()));
}

void TForm1::dotaz(const std::string& text, DotazIcon icon) {
  dotaz_->setText(text);
  dotaz_->setButtonCount(1);
  dotaz_->setButtonCaption(1, "OK");
  dotaz_->setIcon(icon);
  dotaz_->execute();
}

void TForm1::showWorking(const std::string& text) {
  // Deleting the previous one first keeps at most one working window.
  delete pracuji_;
  pracuji_ = new Tpracuji(this);
  pracuji_->Label1->setText(toQString(text));
  pracuji_->show();
  pracuji_->raise();
  QCoreApplication::processEvents();
}

void TForm1::hideWorking() {
  if (pracuji_ != nullptr) pracuji_->hide();
}

void TForm1::freeWorking() {
  delete pracuji_;
  pracuji_ = nullptr;
}

void TForm1::terminateApplication() {
  // Reached from Button4Click inside exclusive, so operationRunning_ is still set: closeEvent only
  // records closePending_, and exclusive closes the window after the action returns.
  QCoreApplication::quit();
  QCoreApplication::processEvents();
  close();
}
