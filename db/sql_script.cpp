/*
 * Stores each statement once, with a flag that chooses how it is laid out in the trace file.
 * traceLines renders the statements as trace lines, and takeStatements moves the non-empty texts
 * out for sending and leaves the script empty.
 */
#include "db/sql_script.h"

#include <iterator>
#include <utility>

void SqlScript::add(std::string statement) { statements_.push_back({std::move(statement), false}); }

void SqlScript::addSpread(std::string statement) { statements_.push_back({std::move(statement), true}); }

void SqlScript::append(SqlScript other) {
  // The statements of other are moved in, in their order, after the existing ones.
  statements_.insert(statements_.end(), std::make_move_iterator(other.statements_.begin()),
                     std::make_move_iterator(other.statements_.end()));
}

std::vector<std::string> SqlScript::traceLines() const {
  std::vector<std::string> lines;
  lines.reserve(statements_.size() + 1);
  for (const Statement& statement : statements_) {
    // An empty spread statement falls through to the else branch and gives the line ";", just as
    // add() does.
    if (statement.spread && !statement.text.empty()) {
      lines.push_back(statement.text);
      lines.emplace_back(";");
    } else {
      lines.push_back(statement.text + ';');
    }
  }
  return lines;
}

std::vector<std::string> SqlScript::takeStatements() {
  std::vector<std::string> sent;
  sent.reserve(statements_.size());
  // Empty statements are skipped, so fewer texts can be sent than size() counted.
  for (Statement& statement : statements_)
    if (!statement.text.empty()) sent.push_back(std::move(statement.text));
  // The moved-from entries are dropped, so the same statements can never be sent twice.
  statements_.clear();
  return sent;
}

SqlScript webScript(bool setTed) {
  SqlScript script;
  script.add("START TRANSACTION");
  if (setTed) script.add("SET @ted=NOW()");
  return script;
}
