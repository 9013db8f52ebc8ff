// Trace files on POSIX systems: mkostemp, fsync and rename for a safe replace, and unlink.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/error.h"
#include "db/trace_file.h"
#include "db/trace_file_bytes.h"

namespace {

// Writes all bytes, retrying short writes; false with errno set on failure.
bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

void saveLines(const std::vector<std::string>& lines, const std::string& fileName) {
  // A temporary file beside the target, renamed over it once complete: a failure at any point leaves the old
  // file as it was, and a file the program may not change is replaced, never truncated.
  const size_t slash = fileName.rfind('/');
  std::string temp = (slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1)) + ".lunvera-XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // created with mode 0600
  if (fd < 0) throw AppError::fileCreate(fileName, errno);
  bool ok = writeLines(lines, [fd](const std::string& bytes) { return writeAll(fd, bytes.data(), bytes.size()); });
  // On disk before the rename, so a crash cannot leave an empty file under the name.
  if (ok) ok = ::fsync(fd) == 0;
  int error = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && ::rename(temp.c_str(), fileName.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    throw AppError::fileCreate(fileName, error);
  }
}

void deleteFile(const std::string& fileName) { ::unlink(fileName.c_str()); }
