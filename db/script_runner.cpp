#include "db/script_runner.h"

#include "base/error.h"
#include "db/busy.h"
#include "db/statement_splitter.h"
#include "db/trace_file.h"

ScriptRunner::ScriptRunner(std::string name, Connection& connection)
    : name_(std::move(name)), connection_(connection) {}

void ScriptRunner::loadFromFile(const std::string& fileName) { lines_ = loadSavedLines(fileName); }

void ScriptRunner::execute() {
  BusyScope busy;
  withConnectionOrigin(connection_, [this] { run(); });
}

void ScriptRunner::run() {
  connection_.open();
  size_t size = 0;
  for (const std::string& line : lines_) size += line.size() + 2;
  std::string script;
  script.reserve(size);
  for (const std::string& line : lines_) {
    script += line;
    script += "\r\n";
  }
  std::vector<std::string> statements = splitStatements(script, connection_.dialect());
  script = std::string();  // the statements hold the text now
  try {
    connection_.executeStatements(std::move(statements));
  } catch (const AppError&) {
    // A failed web script must not leave its transaction open: the next script's START TRANSACTION would
    // commit the half-done work.
    if (connection_.dialect() == Dialect::Web) {
      try {
        connection_.execute("ROLLBACK");
      } catch (const AppError&) {
        // The original error is the one to report.
      }
    }
    throw;
  }
}

std::vector<std::string>& startWebScript(std::vector<std::string>& script, bool setTed) {
  script.clear();
  script.emplace_back("START TRANSACTION;");
  if (setTed) script.emplace_back("SET @ted=NOW();");
  return script;
}
