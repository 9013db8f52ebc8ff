#pragma once
// A script built as the statements it sends: each statement held once, as the connection receives it (without
// its ";"), and written to a trace file in the lines the operator reads there. Texts are Windows-1250.

#include <cstddef>
#include <string>
#include <vector>

class SqlScript {
 public:
  /// Appends a statement written on one line with its ";": "commit" is the line "commit;". An empty statement is
  /// the line ";" alone and is never sent.
  void add(std::string statement);
  /// Appends a statement spread over lines, its lines joined by CR LF (a multi-row INSERT), written with its ";"
  /// on a line of its own. An empty one is the line ";" alone and is never sent.
  void addSpread(std::string statement);
  /// Appends the statements of `other` after these.
  void append(SqlScript other);
  void reserve(size_t statements) { statements_.reserve(statements); }

  /// The number of statements, empty ones included.
  size_t size() const { return statements_.size(); }

  /// The script as its trace file holds it, a line each (saveLines ends each with CR LF); a spread statement is
  /// one entry holding its CR LF.
  std::vector<std::string> traceLines() const;
  /// The statements to send, in order, without the empty ones; the script is left empty.
  std::vector<std::string> takeStatements();

 private:
  struct Statement {
    std::string text;
    bool spread = false;  // its ";" on a line of its own
  };
  std::vector<Statement> statements_;
};

/// A web script as every web script starts: "START TRANSACTION" and, when `setTed`, "SET @ted=NOW()" (the
/// stamp its statements share).
SqlScript webScript(bool setTed = true);
