#pragma once
// Query objects (`ZQuery1`, `ZQuery22`, `ZQuery2`): one SQL statement held as lines, opened as one request,
// all rows held by the client; columns read by name without regard to case.

#include <string>
#include <string_view>
#include <vector>

#include "base/date_time.h"
#include "db/connection.h"

class Query {
 public:
  /// `name` is the component's name, used in "Field '%s' not found" messages.
  Query(std::string name, Connection& connection);

  /// Ends the result; closing a closed query does nothing.
  void close();
  bool active() const { return active_; }

  void clearSql() { sql_.clear(); }
  void addSql(std::string line) { sql_.push_back(std::move(line)); }
  const std::vector<std::string>& sql() const { return sql_; }
  /// The lines joined with CR LF into the one statement that is sent.
  std::string statement() const;

  /// Opens the connection if needed, sends the statement and holds all its rows; the current row is the first.
  /// An open query stays as it is (close it first to run its lines again).
  void open();
  /// Closes the query, replaces its lines by `lines` and opens it.
  void openSql(std::vector<std::string> lines) {
    close();
    sql_ = std::move(lines);
    open();
  }
  /// Opens the connection if needed and sends the statement, which returns no rows.
  void execSql();

  void first();
  void next();
  /// True when the position is past the last row (at once for an empty result).
  bool eof() const;
  int recordCount() const;
  /// 1-based number of the current row.
  int recNo() const;

  /// The current row's column as text: NULL reads "", whole numbers in decimal digits, decimals in the general
  /// form with a decimal comma and no trailing zeros (25,5; 30), date-times as "d.m.yyyy h:nn:ss"; text from the
  /// canteen database comes without trailing blanks, text from the web database as stored.
  /// Throws AppError::fieldNotFound for an unknown column.
  std::string asString(std::string_view column) const;
  /// The column as a whole number (NULL and non-numbers read 0).
  int asInteger(std::string_view column) const;
  /// The column as a date-time (NULL reads day 0).
  DateTime asDateTime(std::string_view column) const;
  bool isNull(std::string_view column) const;
  /// The declared width of a text column of the open query's result, in characters; 0 for a column that is not
  /// text. Canteen queries only (a web query gives 0). Throws AppError::fieldNotFound for an unknown column.
  int columnWidth(std::string_view column) const;
  /// The names of the open query's result columns, as the server named them.
  const std::vector<std::string>& columnNames() const { return result_.columnNames; }

  /// Saves the SQL lines as a trace file (see trace_file.h).
  void saveSql(const std::string& fileName) const;

 private:
  int columnIndex(std::string_view column) const;

  std::string name_;
  Connection& connection_;
  std::vector<std::string> sql_;
  bool active_ = false;
  ResultSet result_;
  int row_ = 0;      // 0-based current row; stays on the last row when next() passes it
  bool eof_ = true;  // past the last row
};
