#include "db/statement_splitter.h"

#include <array>
#include <cstring>

#include "base/text_utils.h"

namespace {

void addTrimmed(std::vector<std::string>& out, std::string_view statement) {
  const std::string_view text = trimSet(statement);
  if (!text.empty()) out.emplace_back(text);
}

// The characters that may open quoted text or a comment or end a statement; everything else is skipped in bulk
// (an upload's script is megabytes of value lines).
constexpr std::array<bool, 256> specialCharacters() {
  std::array<bool, 256> special{};
  for (const unsigned char c : {'\'', '"', '`', '[', '-', '#', '/', ';'}) special[c] = true;
  return special;
}
constexpr std::array<bool, 256> special = specialCharacters();

// Position after quoted text whose opening character stands before `i`; n when it is not closed.
size_t skipQuoted(const char* s, size_t i, size_t n, char closer, bool backslashEscapes) {
  for (;;) {
    if (backslashEscapes) {
      while (i < n && s[i] != closer && s[i] != '\\') ++i;
    } else {
      const void* found = std::memchr(s + i, closer, n - i);
      i = found ? static_cast<size_t>(static_cast<const char*>(found) - s) : n;
    }
    if (i >= n) return n;
    if (s[i] == '\\') {
      i += 2;  // the escaped character is part of the text
      continue;
    }
    if (i + 1 < n && s[i + 1] == closer) {
      i += 2;  // the doubled character stands for itself
      continue;
    }
    return i + 1;
  }
}

}  // namespace

std::vector<std::string> splitStatements(std::string_view script, Dialect dialect) {
  const bool web = dialect == Dialect::Web;
  const char* s = script.data();
  const size_t n = script.size();
  std::vector<std::string> statements;
  size_t start = 0;
  size_t i = 0;
  while (i < n) {
    const char c = s[i];
    if (!special[static_cast<unsigned char>(c)]) {
      ++i;
      continue;
    }
    const char next = i + 1 < n ? s[i + 1] : '\0';
    if (c == '\'' || c == '"' || (web && c == '`')) {
      // MySQL reads a backslash as an escape inside string literals, not inside `names`.
      i = skipQuoted(s, i + 1, n, c, web && c != '`');
    } else if (!web && c == '[') {
      i = skipQuoted(s, i + 1, n, ']', false);
    } else if ((c == '-' && next == '-') || (web && c == '#')) {
      i += c == '#' ? 1 : 2;
      while (i < n && s[i] != '\n' && s[i] != '\r') ++i;
      ++i;  // the line break ends the comment
    } else if (c == '/' && next == '*') {
      i += 2;
      while (i < n && !(s[i] == '*' && i + 1 < n && s[i + 1] == '/')) ++i;
      i += 2;
    } else if (c == ';') {
      addTrimmed(statements, script.substr(start, i - start));
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < n) addTrimmed(statements, script.substr(start));
  return statements;
}

bool hasComment(std::string_view statement, Dialect dialect) {
  const bool web = dialect == Dialect::Web;
  const char* s = statement.data();
  const size_t n = statement.size();
  for (size_t i = 0; i < n;) {
    const char c = s[i];
    const char next = i + 1 < n ? s[i + 1] : '\0';
    if (c == '\'' || c == '"' || (web && c == '`'))
      i = skipQuoted(s, i + 1, n, c, web && c != '`');
    else if (!web && c == '[')
      i = skipQuoted(s, i + 1, n, ']', false);
    else if ((c == '-' && next == '-') || (web && c == '#') || (c == '/' && next == '*'))
      return true;
    else
      ++i;
  }
  return false;
}
