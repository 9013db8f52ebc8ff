#include "db/sql_literal.h"

// Both literals copy the runs between special characters whole: an upload writes a literal for every value.

std::string webText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '\'';
  const size_t n = text.size();
  size_t from = 0;
  for (size_t at = 0; at < n; ++at) {
    const char c = text[at];
    if (c != '\'' && c != '\\' && c != '\0') continue;
    out.append(text.data() + from, at - from);
    out += c == '\'' ? "''" : c == '\\' ? "\\\\" : "\\0";
    from = at + 1;
  }
  out.append(text.data() + from, n - from);
  out += '\'';
  return out;
}

namespace {

// Bytes a canteen statement cannot carry inside a literal: NUL ends the text handed to the client library, and
// the five bytes Windows-1250 leaves undefined fail its conversion for the server.
bool canteenUnsendable(unsigned char c) {
  return c == 0 || c == 0x81 || c == 0x83 || c == 0x88 || c == 0x90 || c == 0x98;
}

}  // namespace

std::string canteenText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  const size_t n = text.size();
  bool inQuotes = false;
  for (size_t at = 0; at < n; ++at) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (canteenUnsendable(c)) {
      if (inQuotes) out += '\'';
      if (!out.empty()) out += '+';
      out += "CHAR(" + std::to_string(c) + ")";
      inQuotes = false;
      continue;
    }
    if (!inQuotes) {
      if (!out.empty()) out += '+';
      out += '\'';
      inQuotes = true;
    }
    out += text[at];
    if (c == '\'') out += '\'';
  }
  if (inQuotes) out += '\'';
  if (out.empty()) out = "''";
  return out;
}
