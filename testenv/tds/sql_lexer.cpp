/*
 * Turns a T-SQL batch into a flat list of tokens and tells whether a word is one of the keywords
 * the parser treats as reserved. tokenize walks the text once by byte index, skipping blanks and
 * comments and counting newlines, so each token records the line it starts on. Strings, bracketed
 * names and double-quoted names share one reader in which a doubled closing character stands for
 * itself. The list always ends with an End token carrying the last line, which the parser relies
 * on as a sentinel.
 */
#include "sql_lexer.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "sql_types.h"

// Only a Word can match, so a bracketed [select] is never taken for the keyword; strcasecmp makes
// "SELECT" match "select".
bool Token::is(const char* keyword) const { return kind == Word && strcasecmp(text.c_str(), keyword) == 0; }

// A linear scan of a lower-case list compared without regard to ASCII case; words outside it, such
// as "truncate" or "percent", may still serve as identifiers.
bool isReservedWord(const std::string& word) {
  static const char* const words[] = {
      "add",     "all",     "alter",     "and",         "any",      "as",         "asc",    "begin",  "between",
      "by",      "case",    "check",     "column",      "commit",   "constraint", "create", "cross",  "database",
      "default", "delete",  "desc",      "distinct",    "drop",     "else",       "end",    "exec",   "execute",
      "exists",  "foreign", "from",      "full",        "function", "go",         "group",  "having", "if",
      "in",      "index",   "inner",     "insert",      "into",     "is",         "join",   "key",    "left",
      "like",    "not",     "null",      "of",          "on",       "or",         "order",  "outer",  "primary",
      "print",   "proc",    "procedure", "references",  "right",    "rollback",   "schema", "select", "set",
      "table",   "top",     "tran",      "transaction", "union",    "unique",     "update", "use",    "values",
      "view",    "where",   "while",     "with"};
  for (const char* w : words)
    if (strcasecmp(w, word.c_str()) == 0) return true;
  return false;
}

std::vector<Token> tokenize(const std::string& sql) {
  std::vector<Token> out;
  // Only a capacity hint of about one token per four bytes; the vector grows past it if needed.
  out.reserve(sql.size() / 4 + 4);
  const size_t n = sql.size();
  size_t i = 0;
  int line = 1;
  // Bytes from 0x80 up count as word characters, so a UTF-8 name such as "čeština" stays one Word;
  // the unsigned char argument keeps std::isalnum defined for those bytes.
  auto isWordChar = [](unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '#' || c == '$' || c == '@' || c >= 0x80;
  };
  while (i < n) {
    const unsigned char c = uint8_t(sql[i]);
    // Newline is tested before isspace so that it advances the line count; other blanks are only
    // skipped.
    if (c == '\n') {
      ++line;
      ++i;
      continue;
    }
    if (std::isspace(c)) {
      ++i;
      continue;
    }
    // The line comment stops at the newline without consuming it, so the next pass still counts
    // that line.
    if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      while (i < n && sql[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      int depth = 1;
      i += 2;
      while (i < n && depth > 0) {
        if (sql[i] == '\n') ++line;
        if (sql[i] == '/' && i + 1 < n && sql[i + 1] == '*') {
          ++depth;
          i += 2;
        } else if (sql[i] == '*' && i + 1 < n && sql[i + 1] == '/') {
          --depth;
          i += 2;
        } else
          ++i;
      }
      if (depth > 0) throw SqlError(113, 15, 1, "Missing end comment mark '*/'.");
      continue;
    }
    Token t;
    t.line = line;
    // Starts with i on the opening character. A doubled closing character adds one copy and
    // reading continues, so 'it''s' gives it's and [a]]b] gives a]b. The token keeps the line of
    // its opening quote, because t.line was set before newlines inside are counted.
    auto quoted = [&](char close, Token::Kind kind) {
      size_t start = i;
      ++i;
      std::string text;
      while (true) {
        size_t next = sql.find(close, i);
        // For string literals the message quotes the text after the opening quote; for names it
        // quotes from the opening character itself.
        if (next == std::string::npos) {
          if (kind == Token::String || kind == Token::NString)
            throw SqlError(105, 15, 1, "Unclosed quotation mark after the character string '" + sql.substr(i) + "'.");
          throw SqlError(105, 15, 1, "Unclosed quotation mark after the character string '" + sql.substr(start) + "'.");
        }
        line += int(std::count(sql.begin() + long(i), sql.begin() + long(next), '\n'));
        text.append(sql, i, next - i);
        i = next + 1;
        if (i < n && sql[i] == close) {
          text += close;
          ++i;
          continue;
        }
        break;
      }
      t.kind = kind;
      t.text = std::move(text);
    };
    if (c == '\'') {
      quoted('\'', Token::String);
    } else if ((c == 'N' || c == 'n') && i + 1 < n && sql[i + 1] == '\'') {
      ++i;
      quoted('\'', Token::NString);
    } else if (c == '[') {
      quoted(']', Token::BracketName);
    } else if (c == '"') {
      quoted('"', Token::DoubleQuoted);
    } else if (std::isdigit(c) || (c == '.' && i + 1 < n && std::isdigit(uint8_t(sql[i + 1])))) {
      size_t start = i;
      while (i < n && std::isdigit(uint8_t(sql[i]))) ++i;
      if (i < n && sql[i] == '.') {
        ++i;
        while (i < n && std::isdigit(uint8_t(sql[i]))) ++i;
      }
      if (i < n && (sql[i] == 'e' || sql[i] == 'E')) {
        size_t k = i + 1;
        if (k < n && (sql[k] == '+' || sql[k] == '-')) ++k;
        if (k < n && std::isdigit(uint8_t(sql[k]))) {
          i = k;
          while (i < n && std::isdigit(uint8_t(sql[i]))) ++i;
        }
      }
      t.kind = Token::Number;
      t.text = sql.substr(start, i - start);
    } else if (c == '@') {
      size_t start = i;
      ++i;
      while (i < n && isWordChar(uint8_t(sql[i]))) ++i;
      t.kind = Token::Variable;
      t.text = sql.substr(start, i - start);
    } else if (std::isalpha(c) || c == '_' || c == '#' || c >= 0x80) {
      size_t start = i;
      while (i < n && isWordChar(uint8_t(sql[i]))) ++i;
      t.kind = Token::Word;
      t.text = sql.substr(start, i - start);
    } else {
      // Any other byte becomes a one-character symbol unless one of these pairs starts at i; "<=5"
      // yields "<=". The length of the chosen text decides how far i moves.
      static const char* const twoChar[] = {"<>", "!=", "<=", ">=", "!<", "!>"};
      t.kind = Token::Symbol;
      t.text = std::string(1, char(c));
      for (const char* op : twoChar)
        if (i + 1 < n && sql[i] == op[0] && sql[i + 1] == op[1]) t.text = op;
      i += t.text.size();
    }
    out.push_back(std::move(t));
  }
  // The parser's peek clamps to the last token, so this End must always be present; its line
  // places errors reported at the end of the batch.
  Token end;
  end.line = line;
  out.push_back(end);
  return out;
}
