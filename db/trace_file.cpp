/*
 * Gathers the lines, each with CR LF, into pieces handed to a system writer once a piece reaches
 * 64 KB, and reads a saved file back by cutting its whole content at each CR LF.
 */
#include "db/trace_file.h"

#include "base/whole_file.h"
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
  // The last piece goes out even when empty, so an empty list of lines still reaches `write` once.
  return write(buffer);
}

std::vector<std::string> loadSavedLines(const std::string& fileName) {
  const std::string content = readWholeFile(fileName);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = content.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.emplace_back(content, start, end - start);
  if (start < content.size()) lines.emplace_back(content, start);
  return lines;
}
