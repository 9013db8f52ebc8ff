#include "base/settings_file.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "base/cp1250.h"
#include "base/platform.h"
#include "base/text_utils.h"
#include "base/whole_file.h"

namespace {

constexpr std::size_t kMaxValueLength = 2047;

// Blanks and tabs around names and values are not part of them.
std::string trimmed(std::string_view text) { return std::string(trimSet(text, " 	")); }

// The file's lines without their ends (CR LF, CR alone or LF alone), and whether it began with a UTF-8 byte order
// mark (dropped here). False when the file cannot be read.
bool readLines(const std::string& path, std::vector<std::string>& lines, bool& utf8) {
  const std::optional<std::string> content = tryReadWholeFile(path);
  if (!content) return false;
  utf8 = content->rfind("\xEF\xBB\xBF", 0) == 0;
  lines = splitLines(std::string_view(*content).substr(utf8 ? 3 : 0));
  return true;
}

// The raw value of the first `key` in the first section `section`, in Windows-1250 (a file that begins with a
// UTF-8 byte order mark is UTF-8 and its value is converted); false when the file, section or key is missing.
bool findEntry(const std::string& path, const std::string& section, const std::string& key, std::string& value) {
  std::vector<std::string> lines;
  bool utf8 = false;
  if (!readLines(path, lines, utf8)) return false;
  bool inSection = false;
  for (const std::string& line : lines) {
    const std::string text = trimmed(line);
    if (!text.empty() && text.front() == '[') {
      if (inSection) return false;  // the first section of that name ended without the key; later ones don't count
      const auto close = text.find(']');
      const std::string name =
          trimmed(std::string_view(text).substr(1, close == std::string::npos ? std::string::npos : close - 1));
      inSection = sameTextNoCase(name, section);
      continue;
    }
    if (!inSection) continue;
    const auto eq = text.find('=');
    if (eq == std::string::npos) continue;
    if (sameTextNoCase(trimmed(std::string_view(text).substr(0, eq)), key)) {
      value = trimmed(std::string_view(text).substr(eq + 1));
      if (utf8) value = cp1250FromUtf8(value);
      return true;
    }
  }
  return false;
}

// Optional blanks and sign, then decimal digits or hexadecimal digits after "$"; false on anything else.
bool parseWholeNumber(const std::string& text, std::int32_t& result) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  if (i == text.size()) return false;
  std::uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (hex && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
    if (magnitude > 0xFFFFFFFFull) return false;
  }
  if (hex) {
    // Hexadecimal covers the 32 bits, $FFFFFFFF being -1.
    auto bits = static_cast<std::uint32_t>(magnitude);
    if (negative) bits = 0u - bits;
    result = static_cast<std::int32_t>(bits);
    return true;
  }
  if (negative ? magnitude > 2147483648ull : magnitude > 2147483647ull) return false;
  result = static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(magnitude)
                                              : static_cast<std::int64_t>(magnitude));
  return true;
}

}  // namespace

std::string SettingsFile::readString(const std::string& section, const std::string& key, const std::string& def) const {
  std::string value;
  if (!findEntry(path_, section, key, value)) return def;
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  if (value.size() > kMaxValueLength) value.resize(kMaxValueLength);
  return value;
}

std::int32_t SettingsFile::readInteger(const std::string& section, const std::string& key, std::int32_t def) const {
  std::string text = readString(section, key, "");
  if (text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.replace(0, 2, "$");
  std::int32_t result = 0;
  return parseWholeNumber(text, result) ? result : def;
}

bool SettingsFile::contains(const std::string& section, const std::string& key) const {
  std::string value;
  return findEntry(path_, section, key, value);
}

std::string settingsFilePath() { return ProgramDirectory() + "lunvera.ini"; }
