#pragma once
// The widths of the text columns a transfer writes, read from the servers, and the values that do not fit them:
// a text longer than its column is never sent, since a server would cut it (SQL Server with ANSI_WARNINGS off)
// or refuse the whole statement (with it on, and MySQL in strict mode).

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

class Query;

/// The text columns of one table or view and their widths in characters (Windows-1250 bytes).
class ColumnWidths {
 public:
  void add(std::string column, int width) { columns_.emplace_back(std::move(column), width); }
  /// The width of `column`, its name compared without regard to case; 0 when it is not a text column here.
  int width(std::string_view column) const;
  bool empty() const { return columns_.empty(); }

 private:
  std::vector<std::pair<std::string, int>> columns_;
};

/// Reads the widths of the text columns of the canteen view `view` from its result's description:
/// "select top 0 * from <view>" on `canteenQuery` (`ZQuery22`), which is left closed. Opens the connection if
/// needed. Throws AppError from the query.
ColumnWidths readCanteenWidths(Query& canteenQuery, std::string_view view);

/// Reads the widths of the text columns of the web tables `tables` (lower-case names) with one query of
/// information_schema.COLUMNS in the connection's database on `webQuery` (`ZQuery1`), which is left closed.
/// A table the database lacks gives no entry. Throws AppError from the query.
std::map<std::string, ColumnWidths> readWebWidths(Query& webQuery, const std::vector<std::string>& tables);

/// The statement readWebWidths sends for `tables`.
std::string webWidthsQuery(const std::vector<std::string>& tables);

/// Collects the values longer than their columns.
class FitCheck {
 public:
  explicit FitCheck(const ColumnWidths& widths) : widths_(widths) {}
  /// The widths are kept by reference: they must outlive the check, so a temporary is refused.
  explicit FitCheck(ColumnWidths&&) = delete;
  /// Notes `value` (Windows-1250) of `column` when it is longer than the column's width; `row()` names the row
  /// and is called only then. A column of no known width is not checked.
  template <typename RowName>
  void check(std::string_view column, std::string_view value, RowName&& row) {
    const int width = widths_.width(column);
    if (width > 0 && value.size() > static_cast<size_t>(width))
      misfits_.push_back({row(), std::string(column), width, value.size()});
  }
  const std::vector<Misfit>& misfits() const { return misfits_; }

 private:
  const ColumnWidths& widths_;
  std::vector<Misfit> misfits_;
};
