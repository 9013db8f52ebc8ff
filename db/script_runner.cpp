#include "db/script_runner.h"

#include "base/error.h"
#include "db/busy.h"
#include "db/statement_splitter.h"

ScriptRunner::ScriptRunner(Connection& connection) : connection_(connection) {}

void ScriptRunner::execute() {
  BusyScope busy;
  withConnectionOrigin(connection_, [this] {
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
    send(std::move(statements));
  });
}

void ScriptRunner::execute(SqlScript script) {
  BusyScope busy;
  withConnectionOrigin(connection_, [&] {
    connection_.open();
    send(script.takeStatements());
  });
}

void ScriptRunner::send(std::vector<std::string> statements) {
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
