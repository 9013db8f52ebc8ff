/*
 * Shows a change protocol either by an external viewer command or by a read-only dialog.
 * showProtocolFile tries the command first: runViewer splits it, starts the process and turns a
 * local event loop until the process finishes, so the windows keep painting. When the viewer
 * cannot be started, a warning box gives the reason and the dialog is shown instead. The dialog
 * reads the whole file once, when it is made, converting its bytes with toQString and turning CRLF
 * into LF.
 */
#include "app/window/protocol_viewer.h"

#include <QEventLoop>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/run/application_title.h"
#include "app/window/fonts.h"
#include "app/window/viewer_process.h"
#include "base/cp1250.h"
#include "base/error.h"
#include "base/platform.h"
#include "base/whole_file.h"

namespace {

// The file's text for the window: Windows-1250 read as such, line ends as the window wants them.
QString protocolText(const std::string& fileName) {
  int error = 0;
  const std::optional<std::string> bytes = tryReadWholeFile(fileName, &error);
  // A file that cannot be read is not an error for the caller: the file error's message becomes
  // the text the dialog shows.
  if (!bytes) return toQString(AppError::fileOpen(fileName, error).message());
  QString text = toQString(*bytes);
  // Lone carriage returns are left as they are; only CRLF pairs are changed.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return text;
}

// Runs the external viewer and waits, the window painting meanwhile, until it ends; false (with the reason in
// `why`) when it cannot be started.
bool runViewer(const std::string& commandLine, QString& why) {
  // The words are only checked for emptiness here; setViewerCommandLine receives them with the
  // whole command line.
  const std::vector<std::string> words = splitCommandLine(commandLine);
  if (words.empty()) {
    why = QStringLiteral("prázdný příkaz");
    return false;
  }
  QProcess process;
  setViewerCommandLine(process, commandLine, words);
  // The viewer writes to this program's standard output and error instead of pipes that nobody
  // reads.
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  QEventLoop loop;
  // Connected before start, so the loop below ends when the viewer finishes.
  QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
  process.start();
  // errorString becomes the reason shown in the warning box of showProtocolFile.
  if (!process.waitForStarted()) {
    why = process.errorString();
    return false;
  }
  // The loop is skipped when the viewer has already ended by now; otherwise exec() returns on
  // finished.
  if (process.state() != QProcess::NotRunning) loop.exec();
  return true;
}

}  // namespace

ProtocolViewer::ProtocolViewer(const std::string& fileName, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Protokol změn – ") + toQString(fileName));
  text = new QPlainTextEdit(this);
  text->setReadOnly(true);
  text->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The system's fixed font stays as the second family, used when the first one is not installed.
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setFamilies({QStringLiteral("DejaVu Sans Mono"), mono.family()});
  mono.setStyleHint(QFont::Monospace);
  mono.setFixedPitch(true);
  mono.setPixelSize(14);
  text->setFont(mono);
  text->setPlainText(protocolText(fileName));

  closeButton = new QPushButton(QStringLiteral("Zavřít"), this);
  closeButton->setFont(tahomaFont(15));
  closeButton->setDefault(true);
  connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(closeButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addLayout(buttons);
  // Wide enough for the protocol's lines, as far as the screen allows.
  resize(QFontMetrics(mono).horizontalAdvance(QString(84, QLatin1Char('0'))) + 40, 560);
  closeButton->setFocus();
}

void showProtocolFile(QWidget* parent, const std::string& fileName, const std::string& viewerCommand) {
  if (!viewerCommand.empty()) {
    QString why;
    // A viewer that started counts as shown, whatever its exit status; the dialog is not used
    // then.
    if (runViewer(viewerCommand + " \"" + fileName + "\"", why)) return;
    QMessageBox box(QMessageBox::Warning, toQString(applicationTitle(programFileName())),
                    QStringLiteral("Prohlížeč protokolu „") + toQString(viewerCommand) +
                        QStringLiteral("“ (klíč Viewer v oddílu [Protocol] souboru nastavení) nelze spustit: ") + why +
                        QStringLiteral(".\nProtokol se zobrazí v okně programu."),
                    QMessageBox::Ok, parent);
    // Plain text, so the command and the reason are never read as rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
  }
  // Reached with no viewer command, or after the warning; exec() blocks until the dialog is
  // closed.
  ProtocolViewer viewer(fileName, parent);
  viewer.exec();
}
