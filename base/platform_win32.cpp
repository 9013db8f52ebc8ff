// The operating-system services on Windows. Paths inside the program are in the ANSI code page (Windows-1250 on a
// Czech Windows, as the C library's and Qt's narrow file names are); they meet the system as UTF-16, so a folder
// with Czech letters works with every call here.
#include <winsock2.h>
// After winsock2.h, which it must follow.
#include <windows.h>
// After windows.h: these need its types.
#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <sddl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/platform.h"
#include "base/system_support.h"

namespace {

std::wstring modulePath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) return std::wstring(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

std::size_t afterLastSeparator(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? 0 : slash + 1;
}

// A folder of the user's profile from the environment ("APPDATA"), ending with "\"; "" when unset.
std::string environmentFolder(const wchar_t* variable) {
  const DWORD n = GetEnvironmentVariableW(variable, nullptr, 0);
  if (n == 0) return {};
  std::wstring value(n, L'\0');
  value.resize(GetEnvironmentVariableW(variable, value.data(), n));
  if (value.empty()) return {};
  if (value.back() != L'\\' && value.back() != L'/') value += L'\\';
  return narrow(value);
}

}  // namespace

std::filesystem::path nativePath(const std::string& path) { return std::filesystem::path(wide(path)); }
std::string fromNativePath(const std::filesystem::path& path) { return narrow(path.wstring()); }

std::string pathText(const std::string& path) {
  // Shown with Windows' own separator, as its folders are written ("...\Roaming\lunvera\lunvera.ini").
  std::string native = path;
  std::replace(native.begin(), native.end(), '/', '\\');
  if (GetACP() == 1250) return native;
  const std::wstring text = wide(native);
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(1250, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(1250, 0, text.data(), static_cast<int>(text.size()), result.data(), n, nullptr, nullptr);
  return result;
}

std::string ProgramDirectory() {
  const std::wstring path = modulePath();
  return narrow(path.substr(0, afterLastSeparator(path)));
}

std::string programFileName() {
  const std::wstring path = modulePath();
  return narrow(path.substr(afterLastSeparator(path)));
}

bool StartProgram(const std::string& commandLine, bool hidden, bool wait) {
  const std::vector<std::string> args = splitCommandLine(commandLine);
  if (args.empty() || args[0].empty()) return false;
  // Windows splits the command line itself; the program is looked up as CreateProcess does (the program's
  // folder, the working folder, the system folders, then the search path).
  std::wstring line = wide(commandLine);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = hidden ? SW_HIDE : SW_SHOWNORMAL;
  PROCESS_INFORMATION process{};
  // No handle of this process is inherited.
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return false;
  CloseHandle(process.hThread);
  if (wait) WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hProcess);
  return true;
}

DateTime fileTimeDos(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data)) return 0;
  // 100-ns steps since 1601 to seconds since 1970, then the C library's local time as on POSIX systems.
  ULARGE_INTEGER ticks;
  ticks.LowPart = data.ftLastWriteTime.dwLowDateTime;
  ticks.HighPart = data.ftLastWriteTime.dwHighDateTime;
  const std::time_t seconds = static_cast<std::time_t>(ticks.QuadPart / 10000000ULL - 11644473600ULL);
  DateTimeParts parts = localTimeParts(seconds);
  parts.second &= ~1;  // DOS time keeps seconds in steps of two
  return encodeDateTime(parts);
}

// Journal and run locks, and the cache, stay on this computer (%LOCALAPPDATA%); the settings roam with the
// account (%APPDATA%).
std::string userStateDirectory() { return environmentFolder(L"LOCALAPPDATA"); }
std::string userConfigDirectory() { return environmentFolder(L"APPDATA"); }
std::string userCacheDirectory() { return environmentFolder(L"LOCALAPPDATA"); }
std::string systemConfigDirectory() { return environmentFolder(L"PROGRAMDATA"); }

extern const char kPathSeparators[] = "\\/";

std::string folderInWords(Folder folder, const std::string& inside) {
  std::string path = inside;
  for (char& c : path)
    if (c == '/') c = '\\';
  switch (folder) {
    case Folder::UserState:
      return "%LOCALAPPDATA%\\" + path;
    case Folder::UserConfig:
      return "%APPDATA%\\" + path;
    case Folder::SystemConfig:
      break;
  }
  return "%PROGRAMDATA%\\" + path;
}

std::string fullPath(const std::string& path) {
  const std::wstring given = wide(path);
  const DWORD n = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring full(n, L'\0');
  full.resize(GetFullPathNameW(given.c_str(), n, full.data(), nullptr));
  return full.empty() ? path : narrow(full);
}

void makeOwnerOnlyFolder(const std::string& path) {
  OwnerOnlySecurity security;
  const std::wstring folder = wide(path);
  // Every missing folder from the top down; a drive ("C:") or a share's root is there already.
  for (std::size_t sep = folder.find_first_of(L"\\/", 1);; sep = folder.find_first_of(L"\\/", sep + 1)) {
    const std::wstring prefix = sep == std::wstring::npos ? folder : folder.substr(0, sep);
    if (!prefix.empty() && prefix.back() != L':' && prefix.back() != L'\\' && prefix.back() != L'/' &&
        GetFileAttributesW(prefix.c_str()) == INVALID_FILE_ATTRIBUTES &&
        !CreateDirectoryW(prefix.c_str(), security.attributes()) && GetLastError() != ERROR_ALREADY_EXISTS)
      throw AppError::fileCreate(narrow(prefix), errnoOf(GetLastError()));
    if (sep == std::wstring::npos) break;
  }
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) throw AppError::fileCreate(path, errnoOf(GetLastError()));
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) throw AppError::fileCreate(path, ENOTDIR);
  security.apply(folder);
}

std::FILE* createOwnerOnlyFile(const std::string& path) {
  OwnerOnlySecurity security;
  const std::wstring name = wide(path);
  const HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, security.attributes(), CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw AppError::fileCreate(path, errnoOf(GetLastError()));
  // An existing file keeps its rights when it is emptied: narrow them.
  if (GetLastError() == ERROR_ALREADY_EXISTS) security.apply(name);
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  std::FILE* file = fd < 0 ? nullptr : _fdopen(fd, "wb");
  if (file == nullptr) {
    if (fd >= 0) {
      _close(fd);
    } else {
      CloseHandle(handle);
    }
    throw AppError::fileCreate(path, EIO);
  }
  return file;
}

void appendToOwnerOnlyFile(const std::string& path, const std::string& header, const std::string& text) {
  OwnerOnlySecurity security;
  const std::wstring name = wide(path);
  // Opened for appending only: every write lands at the end as one piece, whoever else appends.
  const HANDLE file = CreateFileW(name.c_str(), FILE_APPEND_DATA | SYNCHRONIZE | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, security.attributes(),
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw AppError::fileCreate(path, errnoOf(GetLastError()));
  if (GetLastError() == ERROR_ALREADY_EXISTS) security.apply(name);  // copied in with wider rights
  LARGE_INTEGER size{};
  std::string all;
  if (GetFileSizeEx(file, &size) && size.QuadPart == 0) all = header;
  all += text;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, all.data(), static_cast<DWORD>(all.size()), &written, nullptr);
  const DWORD error = GetLastError();
  CloseHandle(file);
  if (!ok || written != all.size()) throw AppError::fileCreate(path, ok ? EIO : errnoOf(error));
}

bool makeOwnerOnlyProgram(const std::string& path) {
  // A Windows program runs by its name ending; only the rights are narrowed.
  return isExistingFile(path) && OwnerOnlySecurity().apply(wide(path));
}

bool isExistingFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string socketErrorText(int error, const char* reported) {
  switch (error) {
    case WSAECONNREFUSED:
      return "Connection refused";
    case WSAETIMEDOUT:
      return "Connection timed out";
    case WSAEWOULDBLOCK:  // a connection still being made, as EINPROGRESS on Linux
    case WSAEINPROGRESS:
      return "Operation now in progress";
    case WSAEHOSTUNREACH:
      return "No route to host";
    case WSAENETUNREACH:
      return "Network is unreachable";
    case WSAENETDOWN:
      return "Network is down";
    case WSAECONNRESET:
      return "Connection reset by peer";
    case WSAECONNABORTED:
      return "Software caused connection abort";
    default:
      return reported != nullptr ? reported : "";
  }
}

std::string defaultProtocolViewer() { return "NOTEPAD.EXE"; }

std::string systemCertificateFolder() { return {}; }  // Schannel verifies against Windows' own store

std::string clientPluginFolder() { return ProgramDirectory() + "plugin"; }

long processId() { return static_cast<long>(GetCurrentProcessId()); }

bool processRunning(long pid) {
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  CloseHandle(process);
  return running;
}

namespace {
UINT g_consoleOutputCodePage = 0;
void restoreConsoleCodePage() { SetConsoleOutputCP(g_consoleOutputCodePage); }

// A stream handle that leads somewhere (a console, a file, a pipe).
bool streamConnected(DWORD stream) {
  const HANDLE handle = GetStdHandle(stream);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}
}  // namespace

void useParentConsole() {
  const bool outConnected = streamConnected(STD_OUTPUT_HANDLE);
  const bool errConnected = streamConnected(STD_ERROR_HANDLE);
  if (GetConsoleWindow() == nullptr && AttachConsole(ATTACH_PARENT_PROCESS)) {
    // Redirected streams stay as they are; the others go to the console.
    if (!outConnected) std::freopen("CONOUT$", "w", stdout);
    if (!errConnected) std::freopen("CONOUT$", "w", stderr);
  }
  // The messages are UTF-8; the console shows them as such, and gets its own code page back at the end.
  if (GetConsoleWindow() != nullptr && g_consoleOutputCodePage == 0) {
    g_consoleOutputCodePage = GetConsoleOutputCP();
    if (g_consoleOutputCodePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) std::atexit(restoreConsoleCodePage);
  }
}

std::string terminalInWords() { return "v konzoli"; }

bool standardErrorIsTerminal() {
  // A console answers for its mode; a file, a pipe and NUL do not. The progress bar's escape sequences need the
  // console's terminal mode; a console without it gets plain lines.
  const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode) == 0) return false;
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
         SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

FileLock::FileLock(const std::string& path) {
  OwnerOnlySecurity security;
  const HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, security.attributes(),
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw AppError::fileCreate(path, errnoOf(GetLastError()));
  // The whole file, without waiting; the system lets go of it when the handle closes or the process ends.
  OVERLAPPED whole{};
  held_ = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole) != 0;
  if (held_) {
    handle_ = reinterpret_cast<std::intptr_t>(file);
  } else {
    CloseHandle(file);
  }
}

FileLock::~FileLock() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}
