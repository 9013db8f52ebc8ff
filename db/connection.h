#pragma once
// What both database connections share: the result of a statement, the connection interface and the origin an
// error met on one of them carries. Each connection opens on its first use and then stays open until it is
// closed or destroyed. All texts are Windows-1250.

#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "db/dry_run.h"
#include "db/statement_splitter.h"

/// Kind of a result column, as the client library reports it.
enum class ColumnKind { Text, Integer, Decimal, DateTime };

/// One statement's result, all rows held by the client.
struct ResultSet {
  std::vector<std::string> columnNames;  // as the server named them
  std::vector<ColumnKind> columnKinds;
  /// Canteen connection: each text column's declared width in characters (Windows-1250 bytes), 0 for other
  /// columns. Web connection: empty.
  std::vector<int> columnWidths;
  /// The cells row by row: row r, column c is cells[r * columnNames.size() + c]. Forms: text as read (canteen
  /// text without trailing blanks), whole numbers in decimal digits, decimals in the general form with a decimal
  /// comma (25,5), date-times as a literal that parseDateTimeLiteral reads. A NULL cell is "" with its flag set.
  std::vector<std::string> cells;
  std::vector<bool> nulls;

  size_t rowCount() const { return columnNames.empty() ? 0 : cells.size() / columnNames.size(); }
};

class Connection {
 public:
  virtual ~Connection() = default;

  virtual Dialect dialect() const = 0;

  /// Opens the connection if it is not open yet. Throws AppError on failure.
  virtual void open() = 0;
  /// Whether the connection was opened (a connection the server dropped still counts as open).
  virtual bool connected() const = 0;
  /// Closes the connection if open (the canteen connection sends "if @@trancount > 0 rollback" first).
  virtual void close() = 0;

  /// Opens the connection if needed, sends one statement as one request and returns its first result's rows
  /// (none for a statement without rows). Throws AppError with the connection's message format on failure.
  /// In dry-run mode the statement goes through the DryRun filter first: a held-back statement gives no rows.
  virtual ResultSet execute(const std::string& sql) = 0;

  /// Opens the connection if needed and executes `statements` (texts without their ";") in order, discarding
  /// any rows, in as few requests as the server allows. The first failing statement ends the run and its error
  /// is thrown: the statements before it have been executed, none after it has been. A lone statement goes as
  /// the request execute() sends. In dry-run mode each statement goes alone through execute() and its filter.
  virtual void executeStatements(std::vector<std::string> statements) = 0;
  /// Which database this is and where it is, for an error met on it (`connecting` left false).
  virtual ErrorOrigin errorOrigin() const = 0;

  /// Dry-run mode while `recorder` is set (see dry_run.h); null returns to sending everything. The recorder
  /// must outlive the mode.
  void setDryRun(StatementRecorder* recorder) {
    dryRun_ = recorder ? std::make_unique<DryRun>(dialect(), *recorder) : nullptr;
  }

 protected:
  std::unique_ptr<DryRun> dryRun_;
};

/// The origin of an error met on a database with these settings (host, port and database name).
template <typename Settings>
ErrorOrigin databaseOrigin(ErrorOrigin::Kind kind, const Settings& settings) {
  ErrorOrigin origin;
  origin.kind = kind;
  origin.host = settings.host;
  origin.port = settings.port;
  origin.database = settings.database;
  origin.connectTimeout = settings.connectTimeout;
  origin.statementTimeout = settings.statementTimeout;
  return origin;
}

/// Runs `work`, which uses `connection`; an AppError it throws without an origin leaves with the connection's,
/// marked `connecting` when the connection is not open after the failure.
template <typename Work>
decltype(auto) withConnectionOrigin(Connection& connection, Work&& work) {
  try {
    return work();
  } catch (AppError& error) {
    if (error.origin().kind == ErrorOrigin::Kind::Unknown) {
      ErrorOrigin origin = connection.errorOrigin();
      origin.connecting = !connection.connected();
      error.setOrigin(std::move(origin));
    }
    throw;
  }
}
