#include <QProcess>

#include "app/window/viewer_process.h"
#include "base/cp1250.h"

void setViewerCommandLine(QProcess& process, const std::string& commandLine, const std::vector<std::string>& words) {
  process.setProgram(toQString(words.front()));
  // Everything after the program's word, as written.
  std::size_t after = commandLine.find(words.front()) + words.front().size();
  if (after < commandLine.size() && commandLine[after] == '"') ++after;  // the program's closing quote
  process.setNativeArguments(toQString(commandLine.substr(after)));
}
