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

std::string canteenText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '\'';
  size_t from = 0;
  for (size_t at = text.find('\''); at != std::string_view::npos; at = text.find('\'', from)) {
    out.append(text.data() + from, at - from + 1);
    out += '\'';
    from = at + 1;
  }
  out.append(text.data() + from, text.size() - from);
  out += '\'';
  return out;
}
