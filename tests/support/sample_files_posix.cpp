/*
 * Runs the generator named by SAMPLE_SCHOOL through the shell into a QTemporaryDir, which removes
 * the folder on return, after both files are read.
 */
#include <QTemporaryDir>
#include <cstdlib>
#include <stdexcept>

#include "support/files.h"
#include "support/sample_files.h"

SampleFiles sampleSchool() {
  QTemporaryDir dir;
  const std::string base = dir.path().toStdString();
  const std::string command =
      std::string(SAMPLE_SCHOOL) + " --size small --web " + base + "/web.sql --canteen " + base + "/canteen.sql";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("sample-school failed");
  return {readFile(base + "/web.sql"), readFile(base + "/canteen.sql")};
}
