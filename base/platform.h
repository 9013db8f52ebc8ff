#pragma once
// What the program asks of the operating system: its own directory, file times and modes, per-user folders,
// locks and starting programs. File names are passed to the operating system byte for byte, as it reported them.
// One header for every system: platform.cpp holds what is the same everywhere, platform_posix.cpp the POSIX calls,
// platform_win32.cpp the Windows ones (the build picks by the suffix). On Windows file names are in the ANSI code
// page (Windows-1250 on a Czech Windows) and meet the system as UTF-16.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/date_time.h"

/// The characters that separate the folders of a path ("/"; on Windows "\\" and "/").
extern const char kPathSeparators[];

/// A path of the program (bytes as the system reported them; on Windows the ANSI code page) as std::filesystem
/// takes it, and back: on Windows through UTF-16, so that a folder with Czech letters is found.
std::filesystem::path nativePath(const std::string& path);
std::string fromNativePath(const std::filesystem::path& path);

/// A path as the program's texts hold it, in Windows-1250, with the platform's separators ("\\" on Windows):
/// paths come from Linux in UTF-8 and from Windows in its ANSI code page.
std::string pathText(const std::string& path);

/// The directory of the running program's file, ending with the path separator ("/opt/lunvera/").
std::string ProgramDirectory();

/// A command line split as Windows splits it: the program first (up to the first blank, or quoted up to the next
/// quote, backslashes plain), then the arguments (blanks separate outside double quotes; 2n backslashes before a
/// quote give n backslashes and the quote groups, 2n+1 give n backslashes and a literal quote; inside quotes ""
/// gives a literal quote and ends the grouping). Leading blanks are skipped; a blank line gives no words.
std::vector<std::string> splitCommandLine(const std::string& commandLine);

/// Starts a program from a command line split by splitCommandLine. The program is looked up on the search path;
/// the new process inherits the working directory, the environment and the standard streams, and no other open
/// files. With `wait`, waits without a time limit until it has ended (there is no "ready for input" to wait for
/// first); without, the ended child is reaped in the background. `hidden` cannot be honoured: an X program
/// decides itself whether it shows a window. Returns whether the program started (false when it is not found or
/// cannot be run).
bool StartProgram(const std::string& commandLine, bool hidden, bool wait);

/// Last-write time of a file in local time, seconds rounded down to even (the DOS date-time's two-second
/// resolution); day 0 when the file cannot be found.
DateTime fileTimeDos(const std::string& path);

/// The program file's name as the operating system reports it ("lunvera").
std::string programFileName();

/// The per-user folders of the program's state (journal, run locks), of its settings and of its cache, each ending
/// with "/" (XDG_STATE_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME through xdgBaseDirectory on POSIX systems).
std::string userStateDirectory();
std::string userConfigDirectory();
std::string userCacheDirectory();

/// The folder of the settings for every account of the computer, ending with the path separator ("/etc/").
std::string systemConfigDirectory();

/// Which of the folders above a text names.
enum class Folder { UserState, UserConfig, SystemConfig };
/// How a help text names `inside` (parts joined by "/": "lunvera/journal.tsv") in `folder`, in the system's own
/// words: "$XDG_STATE_HOME/lunvera/journal.tsv (~/.local/state/lunvera/journal.tsv)", "/etc/lunvera/"; on Windows
/// "%LOCALAPPDATA%\\lunvera\\journal.tsv".
std::string folderInWords(Folder folder, const std::string& inside);

/// `path` made absolute against the working directory and normalised ("a/../b" -> "b"); `path` itself when the
/// working directory cannot be read.
std::string fullPath(const std::string& path);

/// Makes the folder `path` with every missing parent, each readable by its owner only, and narrows `path` to its
/// owner when it was there already. Throws AppError::fileCreate when a folder cannot be made.
void makeOwnerOnlyFolder(const std::string& path);

/// Creates `path` (or empties it) as a file readable and writable by its owner only and opens it for writing in
/// binary. Throws AppError::fileCreate.
std::FILE* createOwnerOnlyFile(const std::string& path);

/// Appends `text` to `path` in one write, so that records of processes that write at the same time do not
/// interleave; `header` goes first when the file is new or empty. The file is made, or narrowed, to its owner
/// only. Throws AppError::fileCreate.
void appendToOwnerOnlyFile(const std::string& path, const std::string& header, const std::string& text);

/// Lets only the file's owner read, write and run it; false when its mode cannot be changed.
bool makeOwnerOnlyProgram(const std::string& path);

/// Whether the file or folder `path` exists and is not a folder (links followed).
bool isExistingFile(const std::string& path);

/// The text of a network error as a client library reported it (`reported`, for error number `error`) in the words
/// Linux's C library uses ("Connection refused"): on Windows the libraries report Windows Sockets numbers, which
/// its C library cannot name ("Unknown error"). Other texts are kept.
std::string socketErrorText(int error, const char* reported);

/// The protocol viewer when the settings name none: "" (the program's own window) on POSIX systems, Notepad on
/// Windows, which reads the file in the ANSI code page (Windows-1250 on a Czech Windows).
std::string defaultProtocolViewer();
/// The folder of the certificates the system trusts, for client libraries that are given one ("/etc/ssl/certs");
/// "" on Windows, where they read the system's own store.
std::string systemCertificateFolder();

/// The folder of the database client's plugins when it is not the library's own: "" on POSIX systems, the "plugin"
/// folder beside the program on Windows, where the libraries travel with it.
std::string clientPluginFolder();

/// The running process's id.
long processId();
/// Whether a process with the id `pid` is running (also one the caller may not signal or open).
bool processRunning(long pid);

/// Readies the standard streams of a run without a window: on Windows the window program (lunvera.exe) has no
/// console, so it takes the console of the program that started it (cmd.exe), where there is one and the stream
/// is not redirected, and console output is set to UTF-8 until the process ends. Nothing to do on POSIX systems.
void useParentConsole();

/// Whether the process's standard error is a terminal.
bool standardErrorIsTerminal();
/// Where a run without a window draws its progress, as the help says it (UTF-8): "při terminálu" on POSIX
/// systems, "v konzoli" on Windows.
std::string terminalInWords();

/// An exclusive lock on a file, held for the life of the object and released by the system when the process
/// ends, however it ends.
class FileLock {
 public:
  /// Opens `path` (created owner-only when missing) and tries to lock it without waiting; held() tells whether
  /// it got the lock. Throws AppError::fileCreate when the file cannot be opened.
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool held() const { return held_; }

 private:
  std::intptr_t handle_ = -1;
  bool held_ = false;
};
