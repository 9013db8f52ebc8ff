/*
 * Each statement is recorded first and then judged by at most five leading words: it goes to the
 * server unchanged, rewritten to act on a temporary table, or not at all. The words come from a
 * small tokenizer that skips blanks and takes runs of name characters. On the web dialect, each
 * CREATE TABLE name is remembered for the DryRun's lifetime, so later INSERT INTO or UPDATE
 * statements on that name pass too.
 */
#include "db/dry_run.h"

#include <string_view>
#include <vector>

#include "base/text_utils.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isWordChar(char c) {
  // '.', '`' and '@' count as name characters, so `db`.`t` or @ted stays one word, and the
  // session-table lookup compares that whole text.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '@' ||
         c == '$' || c == '#' || c == '.' || c == '`';
}

struct Word {
  std::string_view text;
  size_t end;  // position after the word
};

// The leading words of a statement (at most `count`), each a run of name characters after blanks.
std::vector<Word> leadingWords(std::string_view s, size_t count) {
  std::vector<Word> words;
  size_t i = 0;
  while (words.size() < count) {
    while (i < s.size() && isBlank(s[i])) ++i;
    const size_t start = i;
    while (i < s.size() && isWordChar(s[i])) ++i;
    // Scanning stops at the first character that is neither blank nor a name character, so "INSERT
    // INTO t(a)" gives INSERT, INTO and t.
    if (i == start) break;
    words.push_back({s.substr(start, i - start), i});
  }
  return words;
}

// Whether the words start with `expected` (upper case), compared without regard to case.
bool startsWith(const std::vector<Word>& words, std::initializer_list<std::string_view> expected) {
  if (words.size() < expected.size()) return false;
  size_t i = 0;
  for (std::string_view e : expected)
    if (UpperText(words[i++].text) != e) return false;
  return true;
}

}  // namespace

std::optional<std::string> DryRun::filter(const std::string& statement) {
  // Recording comes before the decision, so the recorder also sees every statement that is held
  // back.
  recorder_.record(dialect_, statement);
  const std::vector<Word> words = leadingWords(statement, 5);
  if (startsWith(words, {"SELECT"}) || startsWith(words, {"SHOW"})) return statement;
  // leadingWords never adds an empty word, so front() always has a character to look at.
  if (startsWith(words, {"SET"}) && words.size() > 1 && words[1].text.front() == '@') return statement;
  if (dialect_ != Dialect::Web) return std::nullopt;

  if (startsWith(words, {"CREATE", "TABLE"}) && words.size() > 2) {
    sessionTables_.emplace(words[2].text);
    // words[1].end is the position right after TABLE, so "CREATE TABLE t (x int)" becomes "CREATE
    // TEMPORARY TABLE t (x int)".
    return "CREATE TEMPORARY TABLE" + statement.substr(words[1].end);
  }
  if (startsWith(words, {"DROP", "TABLE", "IF", "EXISTS"}) && words.size() > 4)
    return "DROP TEMPORARY TABLE" + statement.substr(words[1].end);
  if (startsWith(words, {"INSERT", "INTO"}) && words.size() > 2 && sessionTables_.count(std::string(words[2].text)))
    return statement;
  if (startsWith(words, {"UPDATE"}) && words.size() > 1 && sessionTables_.count(std::string(words[1].text)))
    return statement;
  return std::nullopt;
}
