#include "support/sample_files.h"

#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "support/files.h"

SampleFiles sampleSchool() {
  QTemporaryDir dir;
  const std::string base = dir.path().toStdString();
  const std::string command =
      std::string(SAMPLE_SCHOOL) + " --size small --web " + base + "/web.sql --canteen " + base + "/canteen.sql";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("sample-school failed");
  return {readFile(base + "/web.sql"), readFile(base + "/canteen.sql")};
}

std::string sortedRows(const std::string& rows) {
  std::vector<std::string> lines;
  std::istringstream in(rows);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}
