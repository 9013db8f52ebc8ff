#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "support/files.h"
#include "tds_server.h"
#include "windows/unix_process.h"

// The Windows build of the tests runs under Wine, which starts a Unix program given to CreateProcess as a Unix
// process: the TDS test server of the Linux build runs through /bin/sh, which reports its process id first.
// Folders are Unix paths for the server and the same paths on Wine's drive Z: for the tests.
namespace {

std::string onDriveZ(const std::string& unixPath) { return "Z:" + unixPath; }

}  // namespace

TdsServer::TdsServer(const std::string& initSql, std::string user, std::string password, std::string database,
                     TdsSession session)
    : user_(std::move(user)), password_(std::move(password)), database_(std::move(database)) {
  std::string pattern = unixTempRoot() + "/tds-test-server-XXXXXX";
  std::string windowsPattern = onDriveZ(pattern);
  if (!mkdtemp(windowsPattern.data())) throw std::runtime_error("cannot make a temporary folder");
  const std::string unixDir = windowsPattern.substr(2);
  dir_ = windowsPattern;
  logPath_ = dir_ + "/batches.log";
  writeInitFile(dir_ + "/init.sql", initSql);
  // Every argument is a folder name of ours or a test's user, password or database, in single quotes.
  for (const std::string* value :
       {&user_, &password_, &database_, &session.language, &session.encryption, &session.certFile, &session.keyFile})
    if (value->find_first_of("'\"") != std::string::npos) throw std::runtime_error("a quote in " + *value);
  const std::string command =
      TDS_TEST_SERVER " --port 0 --db " + unixDir + "/canteen.sqlite --database '" + database_ + "' --user '" + user_ +
      "' --password '" + password_ + "' --language '" + session.language + "' --ansi-warnings " +
      (session.ansiWarnings ? "on" : "off") + " --user-options " + std::to_string(session.userOptions) +
      " --encryption '" + session.encryption + "'" +
      (session.certFile.empty() ? std::string()
                                : " --cert '" + session.certFile + "' --key '" + session.keyFile + "'") +
      " --log " + unixDir + "/batches.log --init " + unixDir + "/init.sql";
  try {
    port_ = startUnixServer("tds-test-server", command, dir_, pid_);
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
    throw;
  }
}

TdsServer::~TdsServer() {
  stopUnixProcess(pid_);
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}
