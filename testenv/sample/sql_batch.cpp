/*
 * Builds SQL literals for MariaDB or T-SQL and writes rows as multi-row INSERT statements.
 * BatchedInsert prints its header before the first row of each statement and closes a statement
 * once it holds batchRows rows. Its destructor closes the last statement, so a statement ends when
 * its object leaves scope.
 */
#include "sql_batch.h"

#include <cstdlib>
#include <utility>

std::string quoted(Dialect dialect, std::string_view text) {
  std::string literal = "'";
  for (char c : text) {
    // Single quotes are doubled in both dialects, and backslashes are doubled only for MariaDB.
    if (c == '\'')
      literal += "''";
    else if (c == '\\' && dialect == Dialect::MariaDb)
      literal += "\\\\";
    else
      literal += c;
  }
  return literal + "'";
}

std::string quotedOrNull(Dialect dialect, const std::optional<std::string>& text) {
  return text ? quoted(dialect, *text) : std::string("NULL");
}

std::string decimal(long long hundredths) {
  const long long whole = std::llabs(hundredths) / 100, part = std::llabs(hundredths) % 100;
  // 123456 hundredths give "1234.56", 50 give "0.50" and -5 give "-0.05".
  return (hundredths < 0 ? "-" : "") + std::to_string(whole) + (part < 10 ? ".0" : ".") + std::to_string(part);
}

BatchedInsert::BatchedInsert(std::ostream& out, Dialect dialect, std::string header, std::size_t batchRows)
    : out_(out), dialect_(dialect), header_(std::move(header)), batchRows_(batchRows) {}

BatchedInsert::~BatchedInsert() { endStatement(); }

void BatchedInsert::row(const std::vector<std::string>& values) {
  // A full statement is closed before the next row, so that row starts a new statement with its
  // own header.
  if (inStatement_ == batchRows_) endStatement();
  out_ << (inStatement_ == 0 ? header_ + " VALUES\n(" : ",\n(");
  for (std::size_t i = 0; i < values.size(); ++i) out_ << (i ? "," : "") << values[i];
  out_ << ')';
  ++inStatement_;
}

void BatchedInsert::endStatement() {
  if (inStatement_ == 0) return;
  out_ << (dialect_ == Dialect::MariaDb ? ";\n" : "\nGO\n");
  inStatement_ = 0;
}
