/*
 * Query holds its SQL as lines, joins them with CR LF, and on open() fetches the whole result at
 * once through its Connection. After that, first() and next() move a row index over the held
 * cells, and the as* readers convert the cell at that row by its column kind. Errors from the
 * connection leave with the connection's origin through withConnectionOrigin, and a BusyScope
 * covers each round trip. Because an active query ignores open(), the caller must close it before
 * new lines can be sent.
 */
#include "db/query.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/error.h"
#include "base/text_utils.h"
#include "db/busy.h"
#include "db/trace_file.h"

Query::Query(std::string name, Connection& connection) : name_(std::move(name)), connection_(connection) {}

void Query::close() {
  active_ = false;
  // Replacing the result frees the rows, and the readers then see a row count of 0.
  result_ = ResultSet{};
  row_ = 0;
  eof_ = true;
}

std::string Query::statement() const {
  size_t size = 0;
  // The +2 per line reserves room for the CR LF separators, which is one upper bound for the
  // joined text.
  for (const std::string& line : sql_) size += line.size() + 2;
  std::string text;
  text.reserve(size);
  for (size_t i = 0; i < sql_.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += sql_[i];
  }
  return text;
}

void Query::open() {
  if (active_) return;
  BusyScope busy;
  // active_ is set only after execute() returns, so a throwing execute() leaves the query inactive
  // and its position unchanged.
  result_ = withConnectionOrigin(connection_, [&] { return connection_.execute(statement()); });
  active_ = true;
  row_ = 0;
  eof_ = result_.rowCount() == 0;
}

void Query::execSql() {
  BusyScope busy;
  // The result and position of an open query stay as they were, and any rows this statement
  // returns are dropped.
  withConnectionOrigin(connection_, [&] { connection_.execute(statement()); });
}

void Query::first() {
  row_ = 0;
  eof_ = result_.rowCount() == 0;
}

void Query::next() {
  if (eof_) return;
  // row_ stays on the last row when the end is passed, so a reader called after eof still sees the
  // last row.
  if (static_cast<size_t>(row_) + 1 < result_.rowCount())
    ++row_;
  else
    eof_ = true;
}

bool Query::eof() const { return eof_; }

int Query::recordCount() const { return static_cast<int>(result_.rowCount()); }

// The number is 1-based and reads 0 for an empty result.
int Query::recNo() const { return result_.rowCount() == 0 ? 0 : row_ + 1; }

int Query::columnIndex(std::string_view column) const {
  for (size_t c = 0; c < result_.columnNames.size(); ++c)
    if (sameTextNoCase(result_.columnNames[c], column)) return static_cast<int>(c);
  throw AppError::fieldNotFound(name_, column);
}

std::string Query::asString(std::string_view column) const {
  // The column is looked up before the row count is checked, so an unknown name throws even when
  // the result has no rows.
  const int c = columnIndex(column);
  if (result_.rowCount() == 0) return {};
  const size_t at = static_cast<size_t>(row_) * result_.columnNames.size() + static_cast<size_t>(c);
  // NULL reads as "", the same as empty text; only isNull() tells them apart.
  if (result_.nulls[at]) return {};
  if (result_.columnKinds[static_cast<size_t>(c)] != ColumnKind::DateTime) return result_.cells[at];
  const DateTimeParts p = decodeDateTime(parseDateTimeLiteral(result_.cells[at]));
  char buf[48];
  // Day, month and hour are written without leading zeros, the year with four digits, and minutes
  // and seconds with two.
  std::snprintf(buf, sizeof buf, "%d.%d.%04d %d:%02d:%02d", p.day, p.month, p.year, p.hour, p.minute, p.second);
  return buf;
}

int Query::asInteger(std::string_view column) const {
  const int c = columnIndex(column);
  if (result_.rowCount() == 0) return 0;
  const size_t at = static_cast<size_t>(row_) * result_.columnNames.size() + static_cast<size_t>(c);
  if (result_.nulls[at]) return 0;
  const std::string& text = result_.cells[at];
  switch (result_.columnKinds[static_cast<size_t>(c)]) {
    case ColumnKind::DateTime:
      // The parsed date-time is truncated toward zero, which drops its fractional part.
      return static_cast<int>(std::trunc(parseDateTimeLiteral(text)));
    case ColumnKind::Decimal: {
      std::string plain = text;
      for (char& ch : plain)
        if (ch == ',') ch = '.';
      // The decimal comma becomes a dot for strtod, and nearbyint rounds in the current rounding
      // mode; in the default mode "25,5" gives 26 and "24,5" gives 24.
      return static_cast<int>(std::nearbyint(std::strtod(plain.c_str(), nullptr)));
    }
    default: {
      // Whole numbers only: anything that is not one reads 0.
      char* end = nullptr;
      const long long value = std::strtoll(text.c_str(), &end, 10);
      // strtoll stops at the first character that is not a digit, so "12a" and "" both read 0.
      if (text.empty() || *end != '\0') return 0;
      return static_cast<int>(value);
    }
  }
}

DateTime Query::asDateTime(std::string_view column) const {
  const int c = columnIndex(column);
  if (result_.rowCount() == 0) return 0;
  const size_t at = static_cast<size_t>(row_) * result_.columnNames.size() + static_cast<size_t>(c);
  if (result_.nulls[at]) return 0;
  return parseDateTimeLiteral(result_.cells[at]);
}

bool Query::isNull(std::string_view column) const {
  const int c = columnIndex(column);
  // With no rows there is no current cell, and the column counts as NULL.
  if (result_.rowCount() == 0) return true;
  return result_.nulls[static_cast<size_t>(row_) * result_.columnNames.size() + static_cast<size_t>(c)];
}

void Query::saveSql(const std::string& fileName) const { saveLines(sql_, fileName); }

int Query::columnWidth(std::string_view column) const {
  const size_t c = static_cast<size_t>(columnIndex(column));
  // Web results leave columnWidths empty, so every index falls outside it and reads 0.
  return c < result_.columnWidths.size() ? result_.columnWidths[c] : 0;
}
