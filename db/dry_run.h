#pragma once
// Dry runs: a connection in dry-run mode hands every statement to a recorder exactly as a real run would send it,
// and lets through only what leaves both databases as they were: reads, user variables, and the session's own
// temporary tables standing in for the summary tables a run builds (they vanish with the session).

#include <optional>
#include <set>
#include <string>

#include "db/statement_splitter.h"

/// Receives the statements of connections in dry-run mode.
class StatementRecorder {
 public:
  virtual ~StatementRecorder() = default;
  /// `statement` is exactly what the real run sends, in order, on the connection speaking `dialect`.
  virtual void record(Dialect dialect, const std::string& statement) = 0;
};

/// The statement filter of one connection in dry-run mode.
class DryRun {
 public:
  DryRun(Dialect dialect, StatementRecorder& recorder) : dialect_(dialect), recorder_(recorder) {}

  /// Records `statement` and returns what goes to the server in its place, or nothing:
  /// - SELECT, SHOW and SET of a user variable ("SET @ted=NOW()") go as they are;
  /// - on the web, "CREATE TABLE t ..." goes as "CREATE TEMPORARY TABLE t ...", "DROP TABLE IF EXISTS t" as
  ///   "DROP TEMPORARY TABLE IF EXISTS t", and an INSERT INTO or UPDATE of such a session table t as it is;
  /// - everything else (INSERT, UPDATE, DELETE, CALL, transactions, ...) is held back: std::nullopt.
  std::optional<std::string> filter(const std::string& statement);

  /// Counts `table` as a temporary table of this session from now on (one the connection made itself).
  void addSessionTable(std::string table) { sessionTables_.insert(std::move(table)); }

 private:
  Dialect dialect_;
  StatementRecorder& recorder_;
  std::set<std::string> sessionTables_;  // temporary tables this session created in place of real ones
};
