#pragma once
// What the program asks of the operating system: its own directory, file times and starting programs.
// File names are passed to the operating system byte for byte, as it reported them.

#include <string>
#include <vector>

#include "base/date_time.h"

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

/// Whether the running process may create files in `directory` (checked with its effective ids).
bool directoryWritable(const std::string& directory);

/// A per-user base directory of the XDG scheme, ending with "/": the value of `variable` ("XDG_CONFIG_HOME") when
/// it is an absolute path, otherwise the home directory ($HOME, else the account's) followed by `homeDefault`
/// (".config").
std::string xdgBaseDirectory(const char* variable, const char* homeDefault);

/// `path` made absolute against the working directory and normalised ("a/../b" -> "b"); `path` itself when the
/// working directory cannot be read.
std::string fullPath(const std::string& path);
