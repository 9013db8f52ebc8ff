/*
 * Writes a canteen row's values into web statement text: dates as quoted literals, columns as
 * comma-led quoted literals or assignments.
 */
#include "upload/web_quoting.h"

#include "db/query.h"
#include "db/sql_literal.h"

std::string quotedDate(DateTime value) { return "'" + dateLiteral(value) + "'"; }

void appendQuoted(std::string& line, const Query& row, std::initializer_list<const char*> columns) {
  for (const char* column : columns) {
    // The comma comes before every column, the first too, so the caller's line must already hold
    // what precedes it.
    line += ',';
    line += webText(row.asString(column));
  }
}

void appendQuotedAssignments(std::string& line, const Query& row, std::initializer_list<const char*> columns) {
  for (const char* column : columns) {
    line += ',';
    line += column;
    line += '=';
    line += webText(row.asString(column));
  }
}
