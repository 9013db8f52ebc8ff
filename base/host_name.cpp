#include "base/host_name.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The longest name DNS carries, without its final dot, and the longest label.
constexpr size_t kNameLimit = 253;
constexpr size_t kLabelLimit = 63;

// Whether `group` is 1 to 4 hexadecimal digits.
bool isHexGroup(std::string_view group) {
  if (group.empty() || group.size() > 4) return false;
  for (char c : group)
    if (!isHexDigit(c)) return false;
  return true;
}

// The number of 16-bit groups `part` (groups joined by ":", the last one possibly an IPv4 address when
// `ipv4Last`) stands for, or -1 when it is not such a list. An empty part stands for none.
int groupCount(std::string_view part, bool ipv4Last) {
  if (part.empty()) return 0;
  int count = 0;
  for (;;) {
    const size_t colon = part.find(':');
    const std::string_view group = part.substr(0, colon);
    if (colon == std::string_view::npos) {
      if (isHexGroup(group)) return count + 1;
      return ipv4Last && isIPv4Address(group) ? count + 2 : -1;
    }
    if (!isHexGroup(group)) return -1;
    ++count;
    part.remove_prefix(colon + 1);
  }
}

}  // namespace

bool isHostName(std::string_view text) {
  if (!text.empty() && text.back() == '.') text.remove_suffix(1);
  if (text.empty() || text.size() > kNameLimit) return false;
  bool allDigits = false;
  while (!text.empty()) {
    const size_t dot = text.find('.');
    const std::string_view label = text.substr(0, dot);
    if (label.empty() || label.size() > kLabelLimit || label.front() == '-' || label.back() == '-') return false;
    allDigits = true;
    for (char c : label) {
      if (!isLetter(c) && !isDigit(c) && c != '-' && c != '_') return false;
      allDigits = allDigits && isDigit(c);
    }
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
    if (text.empty()) return false;  // "a..": an empty label before the final dot
  }
  return !allDigits;
}

bool isIPv4Address(std::string_view text) {
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (text.empty() || text.front() != '.') return false;
      text.remove_prefix(1);
    }
    size_t digits = 0;
    int value = 0;
    while (digits < text.size() && isDigit(text[digits]) && digits < 3) value = value * 10 + (text[digits++] - '0');
    if (digits == 0 || value > 255 || (digits > 1 && text.front() == '0')) return false;
    text.remove_prefix(digits);
  }
  return text.empty();
}

bool isIPv6Address(std::string_view text) {
  const size_t gap = text.find("::");
  if (gap == std::string_view::npos) return groupCount(text, true) == 8;
  if (text.find("::", gap + 1) != std::string_view::npos) return false;
  const int before = groupCount(text.substr(0, gap), false);
  const int after = groupCount(text.substr(gap + 2), true);
  return before >= 0 && after >= 0 && before + after <= 7;
}

bool isServerAddress(std::string_view text) { return isIPv4Address(text) || isIPv6Address(text) || isHostName(text); }

bool isPortNumber(long long port) { return port >= 1 && port <= 65535; }
