#pragma once
// Script runners (`ZSQLProcessor1`, `ZSQLProcessor22`): a script held as lines, cut into statements at ";"
// (see statement_splitter.h) and executed in order, stopping at the first failure.

#include <string>
#include <vector>

#include "db/connection.h"

class ScriptRunner {
 public:
  ScriptRunner(std::string name, Connection& connection);

  const std::string& name() const { return name_; }
  Connection& connection() { return connection_; }

  void clear() { lines_.clear(); }
  void add(std::string line) { lines_.push_back(std::move(line)); }
  std::vector<std::string>& lines() { return lines_; }
  const std::vector<std::string>& lines() const { return lines_; }

  /// Replaces the lines by those of a file that saveLines wrote (only CR LF ends a line, so a lone CR or LF in a
  /// text value stays as it is). Throws AppError::fileOpen.
  void loadFromFile(const std::string& fileName);

  /// Opens the connection (even for an empty script), then executes the statements in order, discarding any
  /// rows, in as few requests as the connection allows (Connection::executeStatements). The first failing
  /// statement ends the run and its error is thrown; on the web connection a "ROLLBACK" is sent first, so a
  /// transaction the script opened never stays half done.
  void execute();

 private:
  void run();

  std::string name_;
  Connection& connection_;
  std::vector<std::string> lines_;
};

/// Empties `script` and starts it as every web script starts: "START TRANSACTION;" and, when `setTed`,
/// "SET @ted=NOW();" (the stamp its statements share). Returns it.
std::vector<std::string>& startWebScript(std::vector<std::string>& script, bool setTed = true);
