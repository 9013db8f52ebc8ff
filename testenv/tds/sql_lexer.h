#pragma once

#include <string>
#include <vector>

/// One token of a T-SQL batch (UTF-8).
struct Token {
  enum Kind { End, Word, BracketName, DoubleQuoted, String, NString, Number, Variable, Symbol } kind = End;
  std::string text;                    ///< Word: as written; names and strings: unquoted content; Symbol: the operator
  int line = 1;                        ///< line of the batch where the token starts
  bool is(const char* keyword) const;  ///< a Word equal to keyword without regard to case
  bool isSymbol(const char* s) const { return kind == Symbol && text == s; }
};

/// Splits a batch into tokens, dropping blanks and comments. Throws SqlError 105 for an unclosed quote
/// and 113 for an unclosed comment.
std::vector<Token> tokenize(const std::string& sql);

/// True for the T-SQL reserved words the parser meets (errors near them read "near the keyword").
bool isReservedWord(const std::string& word);
