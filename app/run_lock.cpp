/*
 * Holds an exclusive, non-blocking flock on a lock file for the object's lifetime, so a second run
 * against the same web database fails at once. The file name joins the school's id with a hash of
 * host, port and database. The destructor closes the descriptor, which releases the lock.
 */
#include "app/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "app/journal.h"
#include "base/error.h"

namespace {

// FNV-1a: a short, stable name for a text (the same on every run and build).
std::string textHash(const std::string& text) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

}  // namespace

RunLock::RunLock(const std::string& ico, const WebSettings& web) {
  std::string host = web.host;
  // The host is lowercased, so addresses differing only in letter case share one lock file.
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string key = host + "\n" + std::to_string(web.port) + "\n" + web.database;
  const std::string path = stateDirectory() + "/" + ico + "-" + textHash(key) + ".lock";
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) throw AppError::fileCreate(path, errno);
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd_);
    fd_ = -1;
    throw AppError::runInProgress(ico, web.host, web.port, web.database);
  }
}

RunLock::~RunLock() {
  if (fd_ >= 0) ::close(fd_);
}
