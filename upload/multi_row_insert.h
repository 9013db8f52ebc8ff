#pragma once
// A multi-row INSERT: the header, then one value line per row, the lines joined by CR LF with a line "," between
// two rows, and its ";" on a line of its own in the trace file.

#include <cstddef>
#include <string>
#include <string_view>

class SqlScript;

/// Builds the INSERTs of a stage's rows into a script. A row that would make the statement longer than
/// `maxStatement` ends it and starts the next INSERT with the header; below that all rows form one INSERT.
class MultiRowInsert {
 public:
  /// `maxStatement`: the longest statement the web server takes; `packetLimit` (its max_allowed_packet) and
  /// `stage` (the stage's status text) name what failed in the error for a row that cannot fit.
  MultiRowInsert(SqlScript& script, std::string_view header, size_t maxStatement, unsigned long long packetLimit,
                 std::string_view stage);
  /// Returns the value line of the next row holding "(", which the caller completes with the row's values.
  std::string& beginRow();
  /// Appends ")" to the value line and adds it to the INSERT after the header or a "," line. Throws
  /// rowTooLong (upload_errors.h) when the header and this row alone are longer than `maxStatement`.
  void endRow();
  /// Adds the last INSERT to the script; with no row at all, the empty statement (the lone ";" line).
  void finish();

 private:
  SqlScript& script_;
  std::string_view header_;
  size_t maxStatement_;
  unsigned long long packetLimit_;
  std::string stage_;
  std::string row_;
  std::string statement_;  // the current INSERT; empty before its first row
};
