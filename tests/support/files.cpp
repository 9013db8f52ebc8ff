#include "support/files.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "base/whole_file.h"

// An unreadable or missing file reads as "", the same as an empty one.
std::string readFile(const std::string& path) { return tryReadWholeFile(path).value_or(""); }

// Only the folder's direct entries, not subfolders' contents, and throws when the folder cannot be
// opened.
std::string listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // directory_iterator yields entries in no fixed order; sorting makes listings comparable.
  std::sort(names.begin(), names.end());
  std::string out;
  for (const auto& n : names) out += n + " ";
  return out;
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // No separator before the first part, so one part comes back unchanged and none gives "".
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

std::string bracketed(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) out += "[" + part + "]";
  return out;
}
