#pragma once
// How the protocol viewer's process gets its command line: the one difference between the systems in starting it.

#include <string>
#include <vector>

class QProcess;

/// Gives `process` the program and arguments of `commandLine`, whose words splitCommandLine found (`words`, not
/// empty). On Windows the viewer gets its arguments as written (NOTEPAD.EXE "izmeny.txt"), quotes included, since
/// Windows programs split their command line themselves.
void setViewerCommandLine(QProcess& process, const std::string& commandLine, const std::vector<std::string>& words);
