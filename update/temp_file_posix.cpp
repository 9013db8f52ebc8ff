// The download's temporary file on POSIX systems: mkstemp, write, close and rename.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "update/temp_file.h"

TempFile::~TempFile() {
  // close() resets the handle first, so a file already closed, even by a failed close, is never
  // closed twice here.
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

bool TempFile::create(const std::string& target) {
  std::string pattern = target + ".XXXXXX";
  // mkstemp rewrites the six X's in place, so `pattern` holds the real name afterwards.
  const int fd = ::mkstemp(pattern.data());  // created with mode 0600
  if (fd < 0) {
    error_ = errno;
    return false;
  }
  handle_ = fd;
  path_ = pattern;
  return true;
}

bool TempFile::write(const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(static_cast<int>(handle_), data + done, size - done);
    if (n < 0) {
      // An interrupted write is retried, and a short write advances `done` until every byte is
      // written.
      if (errno == EINTR) continue;
      error_ = errno;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool TempFile::close() {
  const int fd = static_cast<int>(handle_);
  // The handle is cleared before closing, so the destructor skips it even when close fails.
  handle_ = -1;
  if (::close(fd) != 0) {
    error_ = errno;
    return false;
  }
  return true;
}

bool TempFile::moveTo(const std::string& target) {
  // rename replaces an existing target in one step.
  if (std::rename(path_.c_str(), target.c_str()) == 0) return true;
  error_ = errno;
  return false;
}
