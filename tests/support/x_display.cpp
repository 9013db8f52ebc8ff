#include "x_display.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace {

pid_t spawn(const std::vector<std::string>& args, char** env, const posix_spawn_file_actions_t* actions = nullptr) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), env) != 0) return -1;
  return pid;
}

void stopProcess(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// Whether a window manager has announced itself on the display's root window.
bool windowManagerRunning(const std::string& display) {
  const std::string command = "xprop -display " + display + " -root _NET_SUPPORTING_WM_CHECK 2>/dev/null";
  FILE* out = ::popen(command.c_str(), "r");
  if (out == nullptr) return false;
  char line[256] = {};
  const bool found =
      std::fgets(line, sizeof line, out) != nullptr && std::string(line).find("window id") != std::string::npos;
  ::pclose(out);
  return found;
}

}  // namespace

int runProgram(const std::vector<std::string>& args) {
  const pid_t pid = spawn(args, environ);
  if (pid < 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

XDisplay::XDisplay() {
  // A display number freed by another test's server a moment ago may still lose its socket to that server's exit:
  // openbox then cannot connect, and a fresh server on another number does.
  for (int attempt = 1; attempt <= 3; ++attempt)
    if (start()) return;
  throw std::runtime_error("openbox did not take over a display in three tries");
}

bool XDisplay::start() {
  // Xvfb picks a free display number and writes it to the pipe.
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  server_ = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                  environ, &actions);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (server_ < 0) {
    ::close(fds[0]);
    throw std::runtime_error("Xvfb could not be started (is it installed?)");
  }
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  char ch;
  while (::poll(&p, 1, 20000) > 0 && ::read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
  ::close(fds[0]);
  if (number.empty()) {
    stop();
    throw std::runtime_error("Xvfb did not report its display");
  }
  name_ = ":" + number;

  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string(*e).rfind("DISPLAY=", 0) != 0) env.emplace_back(*e);
  env.push_back("DISPLAY=" + name_);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  windowManager_ = spawn({"openbox", "--sm-disable"}, envp.data());
  if (windowManager_ < 0) {
    stop();
    throw std::runtime_error("openbox could not be started (is it installed?)");
  }
  for (int i = 0; i < 200 && !windowManagerRunning(name_); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!windowManagerRunning(name_)) {
    std::fprintf(stderr, "openbox did not take over the display %s\n", name_.c_str());
    stop();
    return false;
  }
  // openbox announces itself before it has read its configuration; windows mapped meanwhile may wait long.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  return true;
}

XDisplay::~XDisplay() { stop(); }

void XDisplay::stop() {
  stopProcess(windowManager_);
  windowManager_ = -1;
  stopProcess(server_);
  server_ = -1;
}
