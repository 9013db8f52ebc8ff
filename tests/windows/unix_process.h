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
