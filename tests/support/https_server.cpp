/*
 * Builds TLS test material and a server from the openssl program. TestCa runs testCaCommands in a
 * fresh /tmp folder. HttpsServer forks `openssl s_server -WWW` inside a folder of its own, which
 * put fills with files. The server's port is learned by rereading the child's output file until
 * its ACCEPT line appears. Each destructor removes its folder, and the server's destructor also
 * terminates and reaps the child.
 */
#include "https_server.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "files.h"

namespace {

std::string temporaryFolder(const char* prefix) {
  // mkdtemp replaces the six X's in place, so the pattern becomes the path of the new folder.
  std::string pattern = std::string("/tmp/") + prefix + ".XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder from " + pattern);
  return pattern;
}

}  // namespace

TestCa::TestCa(const std::string& names) : dir_(temporaryFolder("lvca")), caFile_(dir_ + "/ca.pem") {
  // The log stays in the folder, which is removed on failure, so its text is not kept.
  const std::string command = "cd '" + dir_ + "' && (" + testCaCommands(names) + ") >openssl.log 2>&1";
  if (std::system(command.c_str()) != 0) {
    std::filesystem::remove_all(dir_);
    throw std::runtime_error("openssl could not make the test certificates");
  }
}

TestCa::~TestCa() {
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

HttpsServer::HttpsServer(const TestCa& ca) : root_(temporaryFolder("lvhttps")) {
  const std::string out = root_ + "/.server.out";
  // Everything the child needs is made before the fork: it only redirects, changes folder and runs openssl.
  const std::string cert = ca.certFile(), key = ca.keyFile();
  const char* const argv[] = {"openssl", "s_server",   "-WWW", "-accept",   "127.0.0.1:0",
                              "-cert",   cert.c_str(), "-key", key.c_str(), nullptr};
  // Both are opened before the fork with O_CLOEXEC. dup2 copies lose that flag, so the child keeps
  // them as 0, 1 and 2, and the originals close on exec.
  const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int nullFd = open("/dev/null", O_RDWR | O_CLOEXEC);
  // A failed open skips the fork, and either that or a failed fork leaves pid_ at -1, which throws
  // below.
  pid_ = outFd < 0 || nullFd < 0 ? -1 : fork();
  if (pid_ == 0) {
    // The child leaves with _exit, so the forked copy of the test program runs no destructors or
    // exit handlers. The folder change makes -WWW serve paths relative to root_.
    if (dup2(nullFd, 0) < 0 || dup2(outFd, 1) < 0 || dup2(nullFd, 2) < 0 || chdir(root_.c_str()) != 0) _exit(127);
    execvp("openssl", const_cast<char* const*>(argv));
    _exit(127);
  }
  if (outFd >= 0) close(outFd);
  if (nullFd >= 0) close(nullFd);
  if (pid_ < 0) throw std::runtime_error("cannot start openssl s_server");
  // It prints "ACCEPT 127.0.0.1:PORT" once it listens.
  for (int i = 0; i < 500 && port_ == 0; ++i) {
    // Polls up to 500 times at 10 ms, about 5 s in all.
    const std::string text = readFile(out);
    const auto at = text.find("ACCEPT 127.0.0.1:");
    if (at != std::string::npos && text.find('\n', at) != std::string::npos)
      port_ = std::atoi(text.c_str() + at + 17);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // On timeout the child is killed and reaped and the folder removed before throwing, since no
  // destructor runs for a throwing constructor.
  if (port_ == 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    std::filesystem::remove_all(root_);
    throw std::runtime_error("openssl s_server did not start");
  }
}

HttpsServer::~HttpsServer() {
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

void HttpsServer::put(const std::string& path, const std::string& body) {
  // `path` must start with '/': "/soubory/x" becomes root_/soubory/x, with missing folders made
  // first.
  const std::filesystem::path file = root_ + path;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << body;
}
