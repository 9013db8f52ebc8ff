// The sample school for the Windows tests: the Linux build's generator runs under Wine as a Unix program.
#include <filesystem>
#include <stdexcept>

#include "support/files.h"
#include "support/sample_files.h"
#include "windows/unix_process.h"

SampleFiles sampleSchool() {
  std::string pattern = "Z:" + unixTempRoot() + "/sample-school-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  const std::string base = pattern.substr(2);
  runUnixToEnd(SAMPLE_SCHOOL " --size small --web " + base + "/web.sql --canteen " + base + "/canteen.sql");
  SampleFiles files{readFile(pattern + "/web.sql"), readFile(pattern + "/canteen.sql")};
  std::error_code ignored;
  std::filesystem::remove_all(pattern, ignored);
  if (files.web.empty() || files.canteen.empty()) throw std::runtime_error("sample-school failed");
  return files;
}
