/*
 * Gathers value lines into one statement string. The string goes to the script through addSpread
 * when the next row would pass maxStatement, and once more at finish.
 */
#include "upload/multi_row_insert.h"

#include <utility>

#include "db/sql_script.h"
#include "upload/upload_errors.h"

namespace {

// The line breaks between the header and the first row, and around the "," line between two rows.
constexpr std::string_view afterHeader = "\r\n";
constexpr std::string_view betweenRows = "\r\n,\r\n";

}  // namespace

MultiRowInsert::MultiRowInsert(SqlScript& script, std::string_view header, size_t maxStatement,
                               unsigned long long packetLimit, std::string_view stage)
    : script_(script), header_(header), maxStatement_(maxStatement), packetLimit_(packetLimit), stage_(stage) {
  row_.reserve(64);
}

std::string& MultiRowInsert::beginRow() {
  row_.clear();
  row_ += '(';
  return row_;
}

void MultiRowInsert::endRow() {
  row_ += ')';
  // Example: maxStatement 100, statement of 90 bytes, row of 6 bytes: 90+5+6=101 > 100, so the
  // statement is handed on and the row starts a new one.
  if (!statement_.empty() && statement_.size() + betweenRows.size() + row_.size() > maxStatement_) {
    script_.addSpread(std::move(statement_));
    statement_ = std::string();
  }
  if (statement_.empty()) {
    // Checked only on a fresh statement, where the row cannot be moved to a later INSERT.
    if (header_.size() + afterHeader.size() + row_.size() > maxStatement_) throw rowTooLong(stage_, packetLimit_);
    statement_ += header_;
    statement_ += afterHeader;
  } else {
    statement_ += betweenRows;
  }
  statement_ += row_;
}

void MultiRowInsert::finish() {
  script_.addSpread(std::move(statement_));
  statement_ = std::string();
}
