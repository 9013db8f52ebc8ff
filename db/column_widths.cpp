/*
 * Reads the widths of text columns from the two servers into ColumnWidths lists, which FitCheck
 * looks up by column name. The canteen side takes the widths from the column description of an
 * empty "top 0" result of a view. The web side sends one information_schema query for all the
 * requested tables and groups the rows by table name. Each reader closes the query, replaces its
 * lines, opens it, reads, and closes it again.
 */
#include "db/column_widths.h"

#include <climits>
#include <cstdlib>

#include "base/text_utils.h"
#include "db/query.h"
#include "db/sql_literal.h"

// This is a linear scan in insertion order, so if two names match without regard to case, the
// first one added wins.
int ColumnWidths::width(std::string_view column) const {
  for (const auto& [name, width] : columns_)
    if (sameTextNoCase(name, column)) return width;
  return 0;
}

ColumnWidths readCanteenWidths(Query& canteenQuery, std::string_view view) {
  // Closing first is required because open() does nothing on a query that is still active, so the
  // previous result would be read again.
  canteenQuery.close();
  canteenQuery.clearSql();
  canteenQuery.addSql("select top 0 * from " + std::string(view));
  canteenQuery.open();
  ColumnWidths widths;
  for (const std::string& column : canteenQuery.columnNames())
    if (const int width = canteenQuery.columnWidth(column); width > 0) widths.add(column, width);
  canteenQuery.close();
  return widths;
}

std::string webWidthsQuery(const std::vector<std::string>& tables) {
  std::string sql =
      "SELECT TABLE_NAME, COLUMN_NAME, CHARACTER_MAXIMUM_LENGTH FROM information_schema.COLUMNS"
      " WHERE TABLE_SCHEMA=DATABASE() AND CHARACTER_MAXIMUM_LENGTH IS NOT NULL AND TABLE_NAME IN (";
  // Each table name goes in as a webText literal, so {"a","b"} gives IN ('a','b') and a quote
  // inside a name stays inside its literal.
  for (size_t k = 0; k < tables.size(); ++k) sql += (k ? "," : "") + webText(tables[k]);
  return sql + ")";
}

std::map<std::string, ColumnWidths> readWebWidths(Query& webQuery, const std::vector<std::string>& tables) {
  webQuery.close();
  webQuery.clearSql();
  webQuery.addSql(webWidthsQuery(tables));
  webQuery.open();
  std::map<std::string, ColumnWidths> widths;
  for (webQuery.first(); !webQuery.eof(); webQuery.next()) {
    // A long text column's width passes an int (4294967295 for longtext): no value of ours comes near it.
    const long long width = std::strtoll(webQuery.asString("CHARACTER_MAXIMUM_LENGTH").c_str(), nullptr, 10);
    // The map is keyed by TABLE_NAME exactly as the server returns it, and compared with case, so
    // a requested table with no rows gets no entry.
    widths[webQuery.asString("TABLE_NAME")].add(webQuery.asString("COLUMN_NAME"),
                                                width > INT_MAX ? INT_MAX : static_cast<int>(width));
  }
  webQuery.close();
  return widths;
}
