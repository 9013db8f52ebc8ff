/*
 * Reads a file whole and cuts text into lines: readWholeFile turns a failed tryReadWholeFile into
 * AppError::fileOpen with its error number, and loadLines reads the file and then splits it.
 */
#include "base/whole_file.h"

#include <cstring>
#include <utility>

#include "base/error.h"

std::string readWholeFile(const std::string& path) {
  int error = 0;
  std::optional<std::string> bytes = tryReadWholeFile(path, &error);
  if (!bytes) throw AppError::fileOpen(path, error);
  return std::move(*bytes);
}

std::vector<std::string> splitLines(std::string_view text) {
  // The next CR and the next LF are found with memchr: a trace file of an upload is megabytes long.
  std::vector<std::string> lines;
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  auto nextOf = [end](const char* from, char c) {
    const void* found = std::memchr(from, c, static_cast<size_t>(end - from));
    return found ? static_cast<const char*>(found) : end;
  };
  const char* start = begin;
  const char* cr = nextOf(begin, '\r');
  const char* lf = nextOf(begin, '\n');
  // Each pass cuts at the nearer of the pending CR and LF. For "a\r\nb", the first line ends at
  // the CR, the following LF is skipped as part of that ending, and "b" is taken from the tail
  // after the loop.
  for (;;) {
    const char* lineEnd = cr < lf ? cr : lf;
    if (lineEnd == end) break;
    lines.emplace_back(start, lineEnd);
    start = lineEnd + 1;
    if (lineEnd == cr && start < end && *start == '\n') ++start;
    // A found position is searched again only once it has been passed, so each byte is scanned at
    // most once for each character.
    if (cr < start) cr = nextOf(start, '\r');
    if (lf < start) lf = nextOf(start, '\n');
  }
  if (start < end) lines.emplace_back(start, end);
  return lines;
}

std::vector<std::string> loadLines(const std::string& path) { return splitLines(readWholeFile(path)); }
