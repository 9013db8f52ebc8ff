/*
 * Runs Linux programs from Windows tests under Wine. runUnix gives CreateProcessW a /bin/sh -c
 * line. Because the process handle may be signalled too early, runUnixToEnd and startUnixServer
 * instead poll files through drive Z: every 20 ms until a deadline. stopUnixProcess sends SIGTERM
 * and then waits for /proc/<pid> to vanish. unixPathOf maps the other way, from a Windows path to
 * a Unix one, through Wine's kernel32 export.
 */
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "support/files.h"
#include "unix_process.h"

std::string unixTempRoot() {
  const char* root = std::getenv("LUNVERA_WINE_TMP");
  // The value must start with '/', so an empty or relative value falls back to /tmp.
  return root != nullptr && root[0] == '/' ? root : "/tmp";
}

bool runUnix(const std::string& script, bool wait) {
  std::string line = "/bin/sh -c \"" + script + "\"";
  // Each byte is widened as it stands, which is correct only for ASCII scripts.
  std::wstring wide(line.begin(), line.end());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into its command-line buffer, so it gets the mutable copy
  // wide.data().
  if (!CreateProcessW(nullptr, wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return false;
  if (wait) WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

bool runUnixToEnd(const std::string& script) {
  // The script's end is marked in a file: waiting for the process handle returns before it under Wine.
  static std::atomic<int> counter{0};
  const std::string marker =
      unixTempRoot() + "/.unix-done-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
  // The status is written to .part and then renamed, so the poll never reads a half-written file;
  // an exit code of 3 gives "3\n", atoi gives 3, and the result is false.
  if (!runUnix("(" + script + "); echo $? > " + marker + ".part && mv " + marker + ".part " + marker, false))
    return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  std::string status;
  while ((status = readFile("Z:" + marker)).empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::remove(("Z:" + marker).c_str());
  return !status.empty() && std::atoi(status.c_str()) == 0;
}

std::string unixPathOf(const std::string& windowsPath) {
  // Wine's own export of kernel32; the tests run only under Wine.
  using UnixName = char*(CDECL*)(LPCWSTR);
  const auto unixName = reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!unixName) return {};
  // The length counts the terminating null; if the conversion fails, one null character is kept.
  const int length = MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length > 0 ? length : 1), L'\0');
  MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide.data(), length);
  char* path = unixName(wide.c_str());
  if (!path) return {};
  std::string result = path;
  HeapFree(GetProcessHeap(), 0, path);
  return result;
}

int startUnixServer(const std::string& name, const std::string& command, const std::string& dir, long long& pid) {
  const std::string unixDir = dir.substr(2);
  const std::string script =
      "echo $$ > " + unixDir + "/pid; exec " + command + " > " + unixDir + "/out 2> " + unixDir + "/err";
  if (!runUnix(script, false)) throw std::runtime_error("cannot start /bin/sh under Wine");
  const std::string prefix = "listening on 127.0.0.1:";
  std::string banner;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The loop waits for a whole first line, not just any output.
  while (banner.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    banner = readFile(dir + "/out");
  }
  // The pid is read even when startup failed, so that the process can still be stopped.
  pid = std::atoi(readFile(dir + "/pid").c_str());
  if (banner.rfind(prefix, 0) != 0) {
    const std::string err = readFile(dir + "/err");
    stopUnixProcess(pid);
    throw std::runtime_error(name + " did not start: " + banner + err);
  }
  return std::atoi(banner.c_str() + prefix.size());
}

void stopUnixProcess(long long& pid) {
  if (pid <= 0) return;
  runUnix("kill -TERM " + std::to_string(pid), true);
  // Gone once Linux forgets the process.
  const std::string proc = "Z:/proc/" + std::to_string(pid);
  // 250 rounds of 20 ms give the 5-second limit.
  for (int i = 0; i < 250 && std::filesystem::exists(proc); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  pid = -1;
}
