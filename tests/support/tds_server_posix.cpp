/*
 * Starts the TDS test server as a child process for one test and stops it again. The constructor
 * makes a temporary folder, writes the init file into it, then forks and execs the server with its
 * standard output on a pipe and its standard error in server.err. It reads the server's first
 * output line to learn the port the server picked. The destructor sends SIGTERM, reaps the child
 * and removes the folder.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "support/files.h"
#include "tds_server.h"

TdsServer::TdsServer(const std::string& initSql, std::string user, std::string password, std::string database,
                     TdsSession session)
    : user_(std::move(user)), password_(std::move(password)), database_(std::move(database)) {
  // mkdtemp replaces the XXXXXX in place, so the pattern has to be a writable array and not a
  // string literal.
  char pattern[] = "/tmp/tds-test-server-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("cannot make a temporary folder");
  dir_ = pattern;
  logPath_ = dir_ + "/batches.log";
  const std::string initPath = dir_ + "/init.sql";
  writeInitFile(initPath, initSql);

  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("cannot make a pipe");
  const std::string errPath = dir_ + "/server.err";
  const std::string userOptions = std::to_string(session.userOptions);
  // In the child (fork returned 0), only standard output goes to the pipe, so the banner is all
  // the parent reads; standard error goes to server.err for the failure message.
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out[1], 1);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err >= 0) dup2(err, 2);
    close(out[0]);
    const std::string db = dir_ + "/canteen.sqlite";
    // "--port 0" lets the server choose a free port, which it reports in its banner.
    std::vector<const char*> args = {TDS_TEST_SERVER,
                                     "--port",
                                     "0",
                                     "--db",
                                     db.c_str(),
                                     "--database",
                                     database_.c_str(),
                                     "--user",
                                     user_.c_str(),
                                     "--password",
                                     password_.c_str(),
                                     "--language",
                                     session.language.c_str(),
                                     "--ansi-warnings",
                                     session.ansiWarnings ? "on" : "off",
                                     "--user-options",
                                     userOptions.c_str(),
                                     "--log",
                                     logPath_.c_str(),
                                     "--init",
                                     initPath.c_str(),
                                     "--encryption",
                                     session.encryption.c_str()};
    // Cert and key are passed only when certFile is set; keyFile is not checked separately.
    if (!session.certFile.empty())
      for (const char* a : {"--cert", session.certFile.c_str(), "--key", session.keyFile.c_str()}) args.push_back(a);
    args.push_back(nullptr);
    execv(TDS_TEST_SERVER, const_cast<char* const*>(args.data()));
    // This is reached only when execv fails; the parent then reads end of file without a banner
    // and throws.
    _exit(127);
  }
  // Closing the parent's write end lets read return 0 once the child exits, so a server that dies
  // ends the loop at once instead of at the deadline.
  close(out[1]);
  std::string banner;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Reads until a line feed arrives, end of file, or 30 seconds pass; the 200 ms poll timeout
  // makes the loop recheck the deadline.
  while (banner.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    char buf[256];
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    banner.append(buf, size_t(n));
  }
  close(out[0]);
  const std::string prefix = "listening on 127.0.0.1:";
  // A destructor does not run for a constructor that throws, so this branch stops the child, reaps
  // it and removes the folder itself.
  if (banner.rfind(prefix, 0) != 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    const std::string err = readFile(errPath);
    std::filesystem::remove_all(dir_);
    throw std::runtime_error("tds-test-server did not start: " + banner + err);
  }
  port_ = std::atoi(banner.c_str() + prefix.size());
}

TdsServer::~TdsServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}
