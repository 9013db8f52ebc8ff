#include "db/trace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/error.h"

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
  std::string buffer;
  constexpr size_t chunk = 1 << 16;
  buffer.reserve(chunk * 2);
  bool ok = true;
  for (const std::string& line : lines) {
    buffer += line;
    buffer += "\r\n";
    if (buffer.size() >= chunk) {
      ok = writeAll(fd, buffer.data(), buffer.size());
      if (!ok) break;
      buffer.clear();
    }
  }
  if (ok) ok = writeAll(fd, buffer.data(), buffer.size());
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

namespace {

std::string readWhole(const std::string& fileName) {
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw AppError::fileOpen(fileName, errno);
  std::string content;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && info.st_size > 0) content.reserve(static_cast<size_t>(info.st_size));
  char buf[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, buf, sizeof buf);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      throw AppError::fileOpen(fileName, error);
    }
    if (got == 0) break;
    content.append(buf, static_cast<size_t>(got));
  }
  ::close(fd);
  return content;
}

}  // namespace

std::vector<std::string> loadSavedLines(const std::string& fileName) {
  const std::string content = readWhole(fileName);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = content.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.emplace_back(content, start, end - start);
  if (start < content.size()) lines.emplace_back(content, start);
  return lines;
}

std::vector<std::string> loadLines(const std::string& fileName) {
  const std::string content = readWhole(fileName);

  // The next CR and the next LF are found with memchr: a trace file of an upload is megabytes long.
  std::vector<std::string> lines;
  const char* const begin = content.data();
  const char* const end = begin + content.size();
  auto nextOf = [end](const char* from, char c) {
    const void* found = std::memchr(from, c, static_cast<size_t>(end - from));
    return found ? static_cast<const char*>(found) : end;
  };
  const char* start = begin;
  const char* cr = nextOf(begin, '\r');
  const char* lf = nextOf(begin, '\n');
  for (;;) {
    const char* lineEnd = cr < lf ? cr : lf;
    if (lineEnd == end) break;
    lines.emplace_back(start, lineEnd);
    start = lineEnd + 1;
    if (lineEnd == cr && start < end && *start == '\n') ++start;
    if (cr < start) cr = nextOf(start, '\r');
    if (lf < start) lf = nextOf(start, '\n');
  }
  if (start < end) lines.emplace_back(start, end);
  return lines;
}

void deleteFile(const std::string& fileName) { ::unlink(fileName.c_str()); }
