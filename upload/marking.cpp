/*
 * Collects one UPDATE per sent canteen row and runs them through ZSQLProcessor22 on execute. Each
 * UPDATE stamps PRECTENO with the canteen server's time, read when the Marking is built. An empty
 * table name turns every call into a no-op.
 */
#include "upload/marking.h"

#include <utility>

#include "base/date_time.h"
#include "db/components.h"
#include "upload/upload_context.h"

namespace {

// The canteen date-time literal of `value` to the millisecond: 'yyyy-mm-ddThh:nn:ss.fff'.
std::string canteenStamp(DateTime value) {
  std::string literal = dateTimeLiteralMs(decodeDateTime(value));
  literal[10] = 'T';  // "yyyy-mm-dd hh:nn:ss.fff": the ISO form, which no date format setting reorders
  return "'" + literal + "'";
}

}  // namespace

Marking::Marking(UploadContext& run, std::string_view table) : run_(run), table_(table) {
  if (table.empty()) return;
  // The time is read once, so every row of the stage gets the same stamp.
  const DateTime now = lookUp(run, "select GETDATE() as ted").asDateTime("ted");
  prefix_ = "UPDATE ";
  prefix_ += table;
  prefix_ += " SET PRECTENO=" + canteenStamp(now) + " WHERE ident=";
}

void Marking::add(const Query& row) {
  if (table_.empty()) return;
  const std::string ident = row.asString("ident");
  std::string statement;
  statement.reserve(prefix_.size() + ident.size());
  statement += prefix_;
  statement += ident;
  script_.add(std::move(statement));
}

void Marking::execute() {
  if (table_.empty()) return;
  run_.c.ZSQLProcessor22.execute(std::move(script_));
  // script_ is reset to an empty script after the move, so later add calls start afresh.
  script_ = SqlScript();
}

void Marking::reserve(int rows) {
  if (!table_.empty() && rows > 0) script_.reserve(static_cast<size_t>(rows));
}
