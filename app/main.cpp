// The program body: with a command, the unattended run without a window; otherwise the application, the main
// window `Form1`, the hidden settings dialog `Finternet2`, the loop.
#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <iostream>
#include <memory>

#include "app/cli/command_line.h"
#include "app/cli/unattended.h"
#include "app/run/program_settings.h"
#include "app/run/settings_location.h"
#include "app/window/czech.h"
#include "app/window/error_box.h"
#include "app/window/finternet2.h"
#include "app/window/fonts.h"
#include "app/window/tform1.h"
#include "base/console_text.h"
#include "base/cp1250.h"
#include "base/platform.h"
#include "db/canteen_connection.h"

namespace {

// The web service settings dialog on the main window's web connection, owned by the main window.
QDialog* createFinternet2(TForm1& form) {
  auto* dialog = new TFinternet2(form.components().ZConnection1, &form);
  dialog->setWorkRunner([&form](const std::function<void()>& work) { form.runOnWorker(work); });
  return dialog;
}

}  // namespace

int main(int argc, char** argv) {
  // What a process killed during a canteen login left behind goes at the next start.
  removeStaleCanteenConfigs();
  const CommandLine line = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (line.command != Command::Window || !line.error.empty()) {
    // No display is needed or touched.
    useParentConsole();
    useConsoleText();
    QCoreApplication application(argc, argv);
    return runUnattended(line, std::cout, std::cerr);
  }
  QApplication application(argc, argv);
  useCzech(application);
  addProgramFonts();
  std::string settingsPath;
  try {
    settingsPath = findSettingsFile(settingsFilePlaces(line.settingsPath, ProgramDirectory()));
  } catch (const AppError&) {
    // No file yet: the window starts with the defaults and offers to make it where it belongs.
    settingsPath = newSettingsFilePath(line.settingsPath, ProgramDirectory(), installedFromPackage());
  }
  auto Form1 = std::make_unique<TForm1>(settingsPath);
  Form1->Finternet2 = createFinternet2(*Form1);
  Form1->Finternet2->hide();
  Form1->show();
  // Once the window is on screen: what the office must still fill in, if anything.
  QTimer::singleShot(0, Form1.get(), [&Form1] { Form1->offerSetup(); });
  const int result = application.exec();
  Form1.reset();  // every window, then both connections
  return result;
}
