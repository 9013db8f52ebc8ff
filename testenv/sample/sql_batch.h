#pragma once
// Writing SQL data files: quoted literals of the two dialects and multi-row INSERTs cut into batches.

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

/// MariaDB reads a backslash in a literal as an escape; T-SQL takes it as it stands.
enum class Dialect { MariaDb, TSql };

/// A text literal in single quotes: inner quotes doubled, and for MariaDB backslashes doubled too.
std::string quoted(Dialect dialect, std::string_view text);

/// quoted(), or NULL for a missing value.
std::string quotedOrNull(Dialect dialect, const std::optional<std::string>& text);

/// A decimal with two places from a whole number of hundredths: 2550 gives 25.50.
std::string decimal(long long hundredths);

/// One table's rows as INSERT ... VALUES statements of at most batchRows rows each. MariaDB statements end
/// with ";"; each T-SQL statement is a batch of its own, ended by a GO line. Rows are value fragments already
/// written as SQL (quoted(), NULL, numbers). The destructor ends the last statement.
class BatchedInsert {
 public:
  BatchedInsert(std::ostream& out, Dialect dialect, std::string header, std::size_t batchRows = 1000);
  ~BatchedInsert();
  BatchedInsert(const BatchedInsert&) = delete;
  BatchedInsert& operator=(const BatchedInsert&) = delete;

  void row(const std::vector<std::string>& values);

 private:
  void endStatement();

  std::ostream& out_;
  Dialect dialect_;
  std::string header_;
  std::size_t batchRows_;
  std::size_t inStatement_ = 0;
};
