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
  const std::string script =
      "echo $$ > " + unixDir + "/pid; exec " TDS_TEST_SERVER " --port 0 --db " + unixDir +
      "/canteen.sqlite --database '" + database_ + "' --user '" + user_ + "' --password '" + password_ +
      "' --language '" + session.language + "' --ansi-warnings " + (session.ansiWarnings ? "on" : "off") +
      " --user-options " + std::to_string(session.userOptions) + " --encryption '" + session.encryption + "'" +
      (session.certFile.empty() ? std::string()
                                : " --cert '" + session.certFile + "' --key '" + session.keyFile + "'") +
      " --log " + unixDir + "/batches.log --init " + unixDir + "/init.sql > " + unixDir + "/server.out 2> " + unixDir +
      "/server.err";
  if (!runUnix(script, false)) throw std::runtime_error("cannot start /bin/sh under Wine");
  const std::string prefix = "listening on 127.0.0.1:";
  std::string banner;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (banner.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    banner = readFile(dir_ + "/server.out");
  }
  pid_ = std::atoi(readFile(dir_ + "/pid").c_str());
  if (banner.rfind(prefix, 0) != 0) {
    const std::string err = readFile(dir_ + "/server.err");
    if (pid_ > 0) runUnix("kill -TERM " + std::to_string(pid_), true);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
    throw std::runtime_error("tds-test-server did not start: " + banner + err);
  }
  port_ = std::atoi(banner.c_str() + prefix.size());
}

TdsServer::~TdsServer() {
  if (pid_ > 0) {
    runUnix("kill -TERM " + std::to_string(pid_), true);
    // Gone once Linux forgets the process.
    const std::string proc = "Z:/proc/" + std::to_string(pid_);
    for (int i = 0; i < 250 && std::filesystem::exists(proc); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pid_ = -1;
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}
