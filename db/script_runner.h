#pragma once
// Script runners (`ZSQLProcessor1`, `ZSQLProcessor22`): a script held as lines, cut into statements at ";"
// (see statement_splitter.h), or one built as its statements (SqlScript), executed in order, stopping at the
// first failure.

#include <string>
#include <vector>

#include "db/connection.h"
#include "db/sql_script.h"

class ScriptRunner {
 public:
  explicit ScriptRunner(Connection& connection);

  void clear() { lines_.clear(); }
  void add(std::string line) { lines_.push_back(std::move(line)); }
  std::vector<std::string>& lines() { return lines_; }
  const std::vector<std::string>& lines() const { return lines_; }

  /// Opens the connection (even for an empty script), then executes the statements in order, discarding any
  /// rows, in as few requests as the connection allows (Connection::executeStatements). The first failing
  /// statement ends the run and its error is thrown; on the web connection a "ROLLBACK" is sent first, so a
  /// transaction the script opened never stays half done.
  void execute();
  /// Executes the statements of `script` as execute() executes those of the lines; the lines stay as they are.
  void execute(SqlScript script);

 private:
  void send(std::vector<std::string> statements);

  Connection& connection_;
  std::vector<std::string> lines_;
};
