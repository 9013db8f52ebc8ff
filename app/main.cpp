// The program body: with a command, the unattended run without a window; otherwise the application, the main
// window `Form1`, the hidden settings dialog `Finternet2`, the loop.
#include <QApplication>
#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <memory>

#include "app/cli/command_line.h"
#include "app/cli/unattended.h"
#include "app/run/settings_location.h"
#include "app/window/czech.h"
#include "app/window/error_box.h"
#include "app/window/finternet2.h"
#include "app/window/fonts.h"
#include "app/window/tform1.h"
#include "base/cp1250.h"
#include "base/platform.h"

namespace {

// The web service settings dialog on the main window's web connection, owned by the main window.
QDialog* createFinternet2(TForm1& form) {
  auto* dialog = new TFinternet2(
      form.components().ZConnection1, [&form] { return form.schoolIco(); }, &form);
  dialog->setWorkRunner([&form](const std::function<void()>& work) { form.runOnWorker(work); });
  dialog->setSettingsFile([&form] { return form.settingsFile(); });
  return dialog;
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine line = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (line.command != Command::Window || !line.error.empty()) {
    // No display is needed or touched.
    useParentConsole();
    QCoreApplication application(argc, argv);
    return runUnattended(line, std::cout, std::cerr);
  }
  QApplication application(argc, argv);
  useCzech(application);
  addProgramFonts();
  std::string settingsPath;
  try {
    settingsPath = findSettingsFile(settingsFilePlaces(line.settingsPath, ProgramDirectory()));
  } catch (const AppError& e) {
    // Also on standard error, for a start from a terminal or a desktop session's log.
    std::fprintf(stderr, "%s\n", toQString(errorBoxText(e.message())).toLocal8Bit().constData());
    showErrorBox(nullptr, e.message());
    return 1;
  }
  auto Form1 = std::make_unique<TForm1>(settingsPath);
  Form1->Finternet2 = createFinternet2(*Form1);
  Form1->Finternet2->hide();
  Form1->show();
  const int result = application.exec();
  Form1.reset();  // every window, then both connections
  return result;
}
