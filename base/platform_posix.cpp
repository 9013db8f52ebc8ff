// The operating-system services on Linux and other POSIX systems: /proc/self/exe, stat, open, flock and
// posix_spawnp.
#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include "base/cp1250.h"
#include "base/error.h"
#include "base/platform.h"

// Handed to posix_spawnp, so the child gets this process's environment.
extern char** environ;

namespace {

// readlink truncates without saying so, so a result that fills the buffer may be cut short and the
// buffer is doubled until the link fits; a link that cannot be read gives "".
std::string executablePath() {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(n));
    buffer.resize(buffer.size() * 2);
  }
}

// A per-user base directory of the XDG scheme, ending with "/": the value of `variable` ("XDG_CONFIG_HOME") when
// it is an absolute path, otherwise the home directory ($HOME, else the account's) followed by `homeDefault`.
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
  // With no home found at all the result still starts at the root: "" becomes "/", giving
  // "/.config/" for the config folder.
  if (home.empty() || home.back() != '/') home += '/';
  return home + homeDefault + "/";
}

}  // namespace

std::string ProgramDirectory() {
  const std::string path = executablePath();
  // When the link cannot be read, rfind yields npos and npos + 1 wraps to 0, so both this and
  // programFileName give "".
  return path.substr(0, path.rfind('/') + 1);
}

std::string programFileName() {
  const std::string path = executablePath();
  return path.substr(path.rfind('/') + 1);
}

bool StartProgram(const std::string& commandLine, bool /*hidden*/, bool wait) {
  const std::vector<std::string> args = splitCommandLine(commandLine);
  // A blank command line, or a quoted empty program name such as "", starts nothing.
  if (args.empty() || args[0].empty()) return false;
  std::vector<char*> argv;
  // posix_spawnp wants non-const char pointers; they point into args, which lives until the
  // function returns.
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // Only the standard streams are passed on; every other descriptor is closed in the child.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Closes descriptors from 3 upward in the child only, leaving the standard streams open.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  // posix_spawnp searches the PATH for argv[0] when it has no slash; a nonzero result means the
  // program could not be started.
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;

  if (wait) {
    int status = 0;
    // The wait is retried only when a signal interrupts it; any other failure ends it.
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
  // A file that cannot be stat'ed gives day 0.
  if (stat(path.c_str(), &st) != 0) return 0;
  DateTimeParts parts = localTimeParts(st.st_mtime);
  parts.second &= ~1;  // DOS time keeps seconds in steps of two
  return encodeDateTime(parts);
}

extern const char kPathSeparators[] = "/";

std::string userStateDirectory() { return xdgBaseDirectory("XDG_STATE_HOME", ".local/state"); }
std::string userConfigDirectory() { return xdgBaseDirectory("XDG_CONFIG_HOME", ".config"); }
std::string userCacheDirectory() { return xdgBaseDirectory("XDG_CACHE_HOME", ".cache"); }

std::filesystem::path nativePath(const std::string& path) { return std::filesystem::path(path); }
std::string fromNativePath(const std::filesystem::path& path) { return path.string(); }

std::string pathText(const std::string& path) { return cp1250FromUtf8(path); }

std::string systemConfigDirectory() { return "/etc/"; }

std::string folderInWords(Folder folder, const std::string& inside) {
  const auto xdg = [&inside](const char* variable, const char* homeDefault) {
    return "$" + std::string(variable) + "/" + inside + " (~/" + homeDefault + "/" + inside + ")";
  };
  switch (folder) {
    case Folder::UserState:
      return xdg("XDG_STATE_HOME", ".local/state");
    case Folder::UserConfig:
      return xdg("XDG_CONFIG_HOME", ".config");
    case Folder::SystemConfig:
      break;
  }
  return systemConfigDirectory() + inside;
}

std::string fullPath(const std::string& path) {
  std::error_code ignored;
  // absolute reports failure through the error code and then returns an empty path, which is what
  // the check below tests.
  const std::filesystem::path full = std::filesystem::absolute(std::filesystem::path(path), ignored);
  return full.empty() ? path : full.lexically_normal().string();
}

void makeOwnerOnlyFolder(const std::string& path) {
  // The search starts at 1 so the root "/" of an absolute path is no prefix:
  // "/home/u/.local/state" tries "/home", "/home/u", "/home/u/.local" and the full path. EEXIST
  // lets existing parts pass, and prefixes ending in "/" (from "//") are skipped. Only the last
  // folder is narrowed by chmod below.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string prefix = slash == std::string::npos ? path : path.substr(0, slash);
    if (!prefix.empty() && prefix.back() != '/' && ::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
      throw AppError::fileCreate(prefix, errno);
    if (slash == std::string::npos) break;
  }
  struct stat st {};
  // The full path must now be a folder; a file of that name is reported as ENOTDIR.
  if (::stat(path.c_str(), &st) != 0) throw AppError::fileCreate(path, errno);
  if (!S_ISDIR(st.st_mode)) throw AppError::fileCreate(path, ENOTDIR);
  ::chmod(path.c_str(), 0700);
}

std::FILE* createOwnerOnlyFile(const std::string& path) {
  // The 0600 mode applies only when the file is created; O_CLOEXEC keeps the descriptor out of
  // programs this process later runs.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  std::FILE* file = fd < 0 ? nullptr : ::fdopen(fd, "wb");
  if (file == nullptr) {
    // Saved before close can change errno.
    const int error = errno;
    if (fd >= 0) ::close(fd);
    throw AppError::fileCreate(path, error);
  }
  return file;
}

void appendToOwnerOnlyFile(const std::string& path, const std::string& header, const std::string& text) {
  // O_APPEND places every write at the file's current end, even with other processes appending.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) throw AppError::fileCreate(path, errno);
  struct stat st;
  std::string all;
  // The header goes in only when the file is empty; when fstat fails it is left out.
  if (::fstat(fd, &st) == 0 && st.st_size == 0) all = header;
  ::fchmod(fd, 0600);  // a file copied in with wider rights is narrowed again
  all += text;
  // Header and text leave in one write, as one record.
  const ssize_t written = ::write(fd, all.data(), all.size());
  const int writeErrno = errno;
  ::close(fd);
  // A short write counts as failure, reported as EIO since errno says nothing about it.
  if (written != static_cast<ssize_t>(all.size())) throw AppError::fileCreate(path, written < 0 ? writeErrno : EIO);
}

bool makeOwnerOnlyProgram(const std::string& path) { return ::chmod(path.c_str(), 0700) == 0; }

bool isExistingFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string socketErrorText(int, const char* reported) { return reported != nullptr ? reported : ""; }

std::string defaultProtocolViewer() { return {}; }

std::string systemCertificateFolder() { return "/etc/ssl/certs"; }  // Debian's, and OpenSSL's default

std::string clientPluginFolder() { return {}; }

long processId() { return static_cast<long>(::getpid()); }

// Signal 0 only checks that the pid exists; EPERM means it exists but belongs to someone the
// caller may not signal.
bool processRunning(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

void useParentConsole() {}

bool standardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

std::string terminalInWords() { return "při terminálu"; }

FileLock::FileLock(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throw AppError::fileCreate(path, errno);
  handle_ = fd;
  // LOCK_NB fails at once when another open file holds the lock; the lock goes with the descriptor
  // and ends when it is closed, also at process exit.
  held_ = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (!held_) {
    ::close(fd);
    handle_ = -1;
  }
}

FileLock::~FileLock() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}
