#pragma once
// Values of a canteen row written into web statements: dates as quoted literals, texts as quoted web literals.

#include <initializer_list>
#include <string>

#include "base/date_time.h"

class Query;

/// The date as the quoted literal 'yyyy-mm-dd' (time of day dropped; day 0 gives '1899-12-30'). It holds only
/// digits and "-", so it reads the same on both databases.
std::string quotedDate(DateTime value);

/// Appends each of `columns` of the current row as a quoted web text literal, each after ",": ",'O''Neil'".
void appendQuoted(std::string& line, const Query& row, std::initializer_list<const char*> columns);
/// Appends each of `columns` of the current row as an assignment of its quoted web text literal, each after ",":
/// ",TEXT_A='Polévka'".
void appendQuotedAssignments(std::string& line, const Query& row, std::initializer_list<const char*> columns);
