// The main of every test program but the painting one: a QApplication, then all GoogleTest tests. Windows run on
// Qt's offscreen platform; a program that types keys or counts paint events (LUNVERA_TEST_DISPLAY=xvfb, set by
// CTest) runs on a virtual X display with a window manager, as a desktop shows it.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "support/x_display.h"

int main(int argc, char** argv) {
  std::unique_ptr<XDisplay> display;
  const char* wanted = std::getenv("LUNVERA_TEST_DISPLAY");
  if (wanted != nullptr && std::string_view(wanted) == "xvfb") {
    display = std::make_unique<XDisplay>();
    setenv("DISPLAY", display->name().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
  } else {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  }
  int status = 0;
  {
    QApplication app(argc, argv);
    if (display && QGuiApplication::platformName() != "xcb") {
      std::fprintf(stderr, "the tests need the X display, Qt runs on %s\n",
                   qPrintable(QGuiApplication::platformName()));
      return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    status = RUN_ALL_TESTS();
  }  // the application lets go of the display before it stops
  return status;
}
