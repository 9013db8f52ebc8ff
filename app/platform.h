#pragma once
// What the program asks of the operating system: its own directory, file times and starting programs.

#include <string>

#include "db/date_time.h"

/// The directory of the running program's file, ending with the path separator ("/opt/lunvera/").
std::string ProgramDirectory();

/// Starts a program from a command line split as Windows splits it (program first, then the arguments; double
/// quotes group blanks, \" is a quote). The program is looked up on the search path; the new process inherits
/// the working directory and environment and no other open files. With `wait`, waits without a time limit until
/// it has ended. `hidden` is honoured where the platform can (it cannot for a desktop program on Linux).
/// Returns whether the program started.
bool StartProgram(const std::string& commandLine, bool hidden, bool wait);

/// Last-write time of a file in local time, at the two-second resolution of the DOS date-time format;
/// day 0 when the file cannot be found.
DateTime fileTimeDos(const std::string& path);

/// The program file's name as the operating system reports it ("lunvera").
std::string programFileName();
