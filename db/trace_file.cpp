#include "db/trace_file.h"

#include <cstring>

#include "db/trace_file_bytes.h"

bool writeLines(const std::vector<std::string>& lines, const std::function<bool(const std::string& bytes)>& write) {
  constexpr size_t chunk = 1 << 16;
  std::string buffer;
  buffer.reserve(chunk * 2);
  for (const std::string& line : lines) {
    buffer += line;
    buffer += "\r\n";
    if (buffer.size() >= chunk) {
      if (!write(buffer)) return false;
      buffer.clear();
    }
  }
  return write(buffer);
}

std::vector<std::string> loadSavedLines(const std::string& fileName) {
  const std::string content = readFileBytes(fileName);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = content.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.emplace_back(content, start, end - start);
  if (start < content.size()) lines.emplace_back(content, start);
  return lines;
}

std::vector<std::string> loadLines(const std::string& fileName) {
  const std::string content = readFileBytes(fileName);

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
