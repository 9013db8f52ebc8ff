// Linux implementation of the operating-system services: /proc/self/exe, stat and posix_spawnp.
#include "base/platform.h"

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace {

std::string executablePath() {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(n));
    buffer.resize(buffer.size() * 2);
  }
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> splitCommandLine(const std::string& commandLine) {
  std::vector<std::string> args;
  std::size_t i = 0;
  const std::size_t n = commandLine.size();
  while (i < n && isBlank(commandLine[i])) ++i;
  if (i == n) return args;

  // The program name: quoted up to the next quote, or up to the first blank; backslashes are plain characters.
  std::string program;
  if (commandLine[i] == '"') {
    ++i;
    while (i < n && commandLine[i] != '"') program += commandLine[i++];
    if (i < n) ++i;
  } else {
    while (i < n && !isBlank(commandLine[i])) program += commandLine[i++];
  }
  args.push_back(program);

  // The arguments: blanks separate outside quotes; 2n backslashes before a quote give n backslashes and the quote
  // opens or closes quoting, 2n+1 give n backslashes and a literal quote; inside quotes "" gives a literal quote
  // and ends the quoting.
  for (;;) {
    while (i < n && isBlank(commandLine[i])) ++i;
    if (i >= n) break;
    std::string arg;
    bool quoted = false;
    while (i < n && (quoted || !isBlank(commandLine[i]))) {
      const char c = commandLine[i];
      if (c == '\\') {
        std::size_t backslashes = 0;
        while (i < n && commandLine[i] == '\\') {
          ++backslashes;
          ++i;
        }
        if (i < n && commandLine[i] == '"') {
          arg.append(backslashes / 2, '\\');
          if (backslashes % 2 == 1) {
            arg += '"';
            ++i;
          }
        } else {
          arg.append(backslashes, '\\');
        }
      } else if (c == '"') {
        ++i;
        if (!quoted) {
          quoted = true;
        } else if (i < n && commandLine[i] == '"') {
          arg += '"';
          ++i;
          quoted = false;
        } else {
          quoted = false;
        }
      } else {
        arg += c;
        ++i;
      }
    }
    args.push_back(arg);
  }
  return args;
}

std::string ProgramDirectory() {
  const std::string path = executablePath();
  return path.substr(0, path.rfind('/') + 1);
}

std::string programFileName() {
  const std::string path = executablePath();
  return path.substr(path.rfind('/') + 1);
}

bool StartProgram(const std::string& commandLine, bool /*hidden*/, bool wait) {
  const std::vector<std::string> args = splitCommandLine(commandLine);
  if (args.empty() || args[0].empty()) return false;
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // Only the standard streams are passed on; every other descriptor is closed in the child.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;

  if (wait) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  } else {
    // Reap the child when it ends so that it leaves no zombie behind.
    std::thread([pid] {
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  }
  return true;
}

DateTime fileTimeDos(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return 0;
  DateTimeParts parts = localTimeParts(st.st_mtime);
  parts.second &= ~1;  // DOS time keeps seconds in steps of two
  return encodeDateTime(parts);
}

bool directoryWritable(const std::string& directory) {
  return faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

std::string xdgBaseDirectory(const char* variable, const char* homeDefault) {
  // Relative values are invalid in the XDG scheme and are ignored like unset ones.
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') {
    std::string dir = value;
    if (dir.back() != '/') dir += '/';
    return dir;
  }
  std::string home;
  if (const char* value = std::getenv("HOME"); value != nullptr && value[0] != '\0') {
    home = value;
  } else if (const passwd* account = getpwuid(geteuid()); account != nullptr && account->pw_dir != nullptr) {
    home = account->pw_dir;
  }
  if (home.empty() || home.back() != '/') home += '/';
  return home + homeDefault + "/";
}

std::string fullPath(const std::string& path) {
  std::error_code ignored;
  const std::filesystem::path full = std::filesystem::absolute(std::filesystem::path(path), ignored);
  return full.empty() ? path : full.lexically_normal().string();
}
