// The test CA for the Windows tests: openssl runs as a Linux program under Wine (through /bin/sh), in a Unix
// folder whose name has a space; the program reaches the CA's certificate on drive Z:, with backslashes.
#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "https_server.h"
#include "support/files.h"
#include "windows/unix_process.h"

TestCa::TestCa(const std::string& names) {
  std::string pattern = "Z:" + unixTempRoot() + "/lunvera ca-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  dir_ = pattern.substr(2);
  caFile_ = pattern + "/ca.pem";
  std::replace(caFile_.begin(), caFile_.end(), '/', '\\');
  if (names.find_first_of("'\"") != std::string::npos) throw std::runtime_error("a quote in " + names);
  runUnixToEnd("cd '" + dir_ + "' && (" + testCaCommands(names) + ") >openssl.log 2>&1");
  if (readFile(pattern + "/server.pem").empty() || readFile(caFile_).empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    throw std::runtime_error("openssl could not make the test certificates: " + readFile(pattern + "/openssl.log"));
  }
}

TestCa::~TestCa() {
  std::error_code ignored;
  std::filesystem::remove_all("Z:" + dir_, ignored);
}
