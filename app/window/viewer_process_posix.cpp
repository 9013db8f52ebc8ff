/*
 * The first word becomes the program and each later word one argument; the raw command line goes
 * unused.
 */
#include <QProcess>

#include "app/window/viewer_process.h"
#include "base/cp1250.h"

void setViewerCommandLine(QProcess& process, const std::string&, const std::vector<std::string>& words) {
  process.setProgram(toQString(words.front()));
  QStringList arguments;
  for (std::size_t i = 1; i < words.size(); ++i) arguments << toQString(words[i]);
  process.setArguments(arguments);
}
