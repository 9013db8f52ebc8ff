#pragma once
// A real X display for the tests that must see painting: a virtual X server (Xvfb, 1024 x 768, 24 bits) on a
// display number it picks itself, with the openbox window manager running on it.

#include <sys/types.h>

#include <string>
#include <vector>

class XDisplay {
 public:
  /// Starts both and waits until the window manager manages the screen. Throws std::runtime_error when either
  /// does not start.
  XDisplay();
  /// Stops the window manager and the server.
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  /// ":N", for DISPLAY.
  const std::string& name() const { return name_; }

 private:
  void stop();
  /// One try at starting Xvfb and openbox on it; false when openbox could not reach the display.
  bool start();

  std::string name_;
  pid_t server_ = -1;
  pid_t windowManager_ = -1;
};

/// Runs a program with its arguments (searched on PATH) and waits for it; returns its exit status, -1 when it
/// could not be started or did not exit normally. The environment is passed on.
int runProgram(const std::vector<std::string>& args);
