// Reading a file whole on POSIX systems: open, fstat for the size, read until the end.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/whole_file.h"

namespace {

// Closes the file and gives nullopt with the error number of the failed call.
std::optional<std::string> failed(int fd, int* error) {
  const int code = errno;
  if (fd >= 0) ::close(fd);
  if (error) *error = code;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> tryReadWholeFile(const std::string& path, int* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failed(fd, error);
  std::string bytes;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && info.st_size > 0) bytes.reserve(static_cast<size_t>(info.st_size));
  char buf[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return failed(fd, error);
    if (got == 0) break;
    bytes.append(buf, static_cast<size_t>(got));
  }
  ::close(fd);
  return bytes;
}
