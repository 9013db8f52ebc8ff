#include "sql_batch.h"

#include <cstdlib>
#include <utility>

std::string quoted(Dialect dialect, std::string_view text) {
  std::string literal = "'";
  for (char c : text) {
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
  return (hundredths < 0 ? "-" : "") + std::to_string(whole) + (part < 10 ? ".0" : ".") + std::to_string(part);
}

BatchedInsert::BatchedInsert(std::ostream& out, Dialect dialect, std::string header, std::size_t batchRows)
    : m_out(out), m_dialect(dialect), m_header(std::move(header)), m_batchRows(batchRows) {}

BatchedInsert::~BatchedInsert() { endStatement(); }

void BatchedInsert::row(const std::vector<std::string>& values) {
  if (m_inStatement == m_batchRows) endStatement();
  m_out << (m_inStatement == 0 ? m_header + " VALUES\n(" : ",\n(");
  for (std::size_t i = 0; i < values.size(); ++i) m_out << (i ? "," : "") << values[i];
  m_out << ')';
  ++m_inStatement;
}

void BatchedInsert::endStatement() {
  if (m_inStatement == 0) return;
  m_out << (m_dialect == Dialect::MariaDb ? ";\n" : "\nGO\n");
  m_inStatement = 0;
}
