#pragma once
// The Linux programs the Windows tests start (Wine runs a Unix program given to CreateProcess as a Unix process).

#include <string>

/// The Unix folder for the tests' temporary files: LUNVERA_WINE_TMP (set by scripts/windows/test.sh), else /tmp.
std::string unixTempRoot();

/// Starts a Unix command line through /bin/sh -c and, with `wait`, waits for its process handle (which Wine may
/// signal before the command has ended); false when it did not start. Wine splits the line as Windows does, so the
/// script is one double-quoted word and holds no double quote itself.
bool runUnix(const std::string& script, bool wait);

/// Runs a Unix command line as runUnix does and returns once it has ended (at most two minutes), telling whether
/// it exited with 0.
bool runUnixToEnd(const std::string& script);

/// The Unix path of a Windows path (drive Z: is the root, drive C: is inside the Wine prefix), as Wine maps it;
/// the file itself need not exist yet. Empty when Wine cannot map it.
std::string unixPathOf(const std::string& windowsPath);

/// Starts a Unix server through /bin/sh: `command` runs with its process id in <dir>/pid and its output in
/// <dir>/out and <dir>/err (`dir` a folder on drive Z:), and is to print "listening on 127.0.0.1:PORT" first.
/// Waits up to 30 s for that line; returns the port and sets `pid`. When the line does not come, stops the process
/// and throws std::runtime_error naming `name` with what the server printed.
int startUnixServer(const std::string& name, const std::string& command, const std::string& dir, long long& pid);

/// Ends the Unix process `pid` (SIGTERM) and waits until Linux forgets it, at most 5 s; sets `pid` to -1. Nothing
/// when `pid` is not positive.
void stopUnixProcess(long long& pid);
