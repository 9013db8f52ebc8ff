#include "db/statement_splitter.h"

namespace {

void addTrimmed(std::vector<std::string>& out, std::string_view statement) {
  const char* blanks = " \t\r\n";
  const auto first = statement.find_first_not_of(blanks);
  if (first == std::string_view::npos) return;
  const auto last = statement.find_last_not_of(blanks);
  out.emplace_back(statement.substr(first, last - first + 1));
}

}  // namespace

std::vector<std::string> splitStatements(std::string_view script, Dialect dialect) {
  enum class State { Code, Quoted, LineComment, BlockComment };
  const bool web = dialect == Dialect::Web;
  std::vector<std::string> statements;
  State state = State::Code;
  char closer = 0;
  size_t start = 0;
  const size_t n = script.size();
  for (size_t i = 0; i < n; ++i) {
    const char c = script[i];
    const char next = i + 1 < n ? script[i + 1] : '\0';
    switch (state) {
      case State::Code:
        if (c == '\'' || c == '"' || (web && c == '`')) {
          state = State::Quoted;
          closer = c;
        } else if (!web && c == '[') {
          state = State::Quoted;
          closer = ']';
        } else if (c == '-' && next == '-') {
          state = State::LineComment;
          ++i;
        } else if (web && c == '#') {
          state = State::LineComment;
        } else if (c == '/' && next == '*') {
          state = State::BlockComment;
          ++i;
        } else if (c == ';') {
          addTrimmed(statements, script.substr(start, i - start));
          start = i + 1;
        }
        break;
      case State::Quoted:
        // MySQL reads a backslash as an escape inside string literals, not inside `names`.
        if (web && c == '\\' && closer != '`') {
          ++i;
        } else if (c == closer) {
          if (next == closer)
            ++i;  // the doubled character stands for itself
          else
            state = State::Code;
        }
        break;
      case State::LineComment:
        if (c == '\n' || c == '\r') state = State::Code;
        break;
      case State::BlockComment:
        if (c == '*' && next == '/') {
          state = State::Code;
          ++i;
        }
        break;
    }
  }
  if (start < n) addTrimmed(statements, script.substr(start));
  return statements;
}
