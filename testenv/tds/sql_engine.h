#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "sql_parser.h"
#include "sql_types.h"

struct sqlite3;

/// An informational message of a statement (PRINT, change of database), sent as an INFO token.
struct Message {
  int number = 0;
  int severity = 0;
  int state = 1;
  std::string text;
  int line = 1;
};

struct ResultColumn {
  std::string name;
  SqlType type;
  bool nullable = true;
};

/// What one statement produced, in the order the server sends it: messages, then rows, then its DONE.
struct StatementResult {
  std::vector<Message> messages;
  bool hasColumns = false;  ///< a result set (possibly empty) follows
  std::vector<ResultColumn> columns;
  std::vector<std::vector<Value>> rows;
  bool hasCount = false;  ///< the DONE carries a row count
  int64_t count = 0;
  uint16_t curCmd = 0;      ///< TDS command code of the statement
  std::string newDatabase;  ///< USE: the database switched to
  std::string newLanguage;  ///< SET LANGUAGE: the language switched to (its name, e.g. "čeština")
};

struct TableInfo {
  std::string schema, name;  ///< as created
  std::string sqlName;       ///< "schema.name", the SQLite table
  std::vector<ColumnDef> columns;
  int find(const std::string& column) const;  ///< index without regard to case, -1 when missing
};

/// The one database the server serves: a SQLite file, its catalog of T-SQL tables and schemas, and the
/// lock that makes every statement run alone.
class Database {
 public:
  /// Opens or creates the SQLite file. Throws std::runtime_error.
  Database(const std::string& path, std::string name);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  const std::string& name() const { return name_; }
  /// Recursive: a session inside an explicit transaction holds it from BEGIN TRANSACTION to its end, across
  /// statements and batches, so other connections wait as they would on the transaction's locks.
  std::recursive_timed_mutex& mutex() { return mutex_; }
  sqlite3* handle() { return db_; }

  /// REQUIRES: mutex held. Null when the table does not exist.
  const TableInfo* table(const std::string& schema, const std::string& name) const;
  bool hasSchema(const std::string& schema) const;
  void addSchema(const std::string& schema);
  void loadTable(const std::string& sqlName);
  void dropTable(const std::string& sqlName);
  /// Reads the catalog again from the file (after a rolled-back transaction that created or dropped tables).
  void loadCatalog();

 private:
  sqlite3* db_ = nullptr;
  std::string name_;
  std::recursive_timed_mutex mutex_;
  std::map<std::string, TableInfo> tables_;  ///< key: lower-case "schema.name"
  std::set<std::string> schemas_;            ///< lower case
};

/// Per-connection settings that change how statements are read and answered.
struct SessionOptions {
  bool ansiNulls = false;  ///< off: "= NULL" is true for a NULL value, as on a DB-Library connection
  bool quotedIdentifier = false;
  bool nocount = false;
  int64_t rowcount = 0;    ///< @@ROWCOUNT
  bool xactAbort = false;  ///< SET XACT_ABORT ON: any error rolls back the open transaction and ends the batch
  int trancount = 0;       ///< @@TRANCOUNT: nesting of BEGIN TRANSACTION
  int spid = 51;
  bool ansiWarnings = false;            ///< off, as for DB-Library: a too long text is cut to its column silently
  std::string language = "us_english";  ///< the session's language by its name ("us_english", "čeština")
  std::string dateFormat = "mdy";       ///< DATEFORMAT: the language's own until SET DATEFORMAT
};

/// A language the server knows: its name, as SET LANGUAGE, ENVCHANGE and message 5703 give it, and its date format.
struct Language {
  std::string name;
  std::string dateFormat;
};
/// The language named `nameOrAlias` without regard to ASCII case ("us_english" or "English", "čeština" or
/// "Czech"); false when the server does not know it.
bool findLanguage(const std::string& nameOrAlias, Language& language);

/// Thrown when the client cancels (attention, or gone) while a statement waits for another session's transaction:
/// the statement does not run.
struct BatchCancelled {};

/// Runs T-SQL batches of one connection against the database.
class Session {
 public:
  Session(Database& db, int spid) : db_(db) { options.spid = spid; }
  /// Rolls back a transaction left open (the client went away).
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  /// Parses the whole batch first (a syntax error, or a VALUES list of more than 1000 rows, runs nothing), then
  /// runs its statements in order; outside BEGIN TRANSACTION ... COMMIT each commits by itself. onResult
  /// receives each statement's outcome. A statement failing on a constraint or a too long text (515, 2601,
  /// 2627, 8152) goes to onStatementError and the batch goes on, as on SQL Server; any other error ends the
  /// batch: its SqlError is thrown after the results before it were handed on. With XACT_ABORT ON every error
  /// ends the batch and rolls back the open transaction.
  void execute(const std::string& sql, const std::function<void(StatementResult&)>& onResult,
               const std::function<void(const SqlError&)>& onStatementError = {});

  /// Rolls back the open transaction, if any (an attention under XACT_ABORT ON).
  void rollbackTransaction();

  SessionOptions options;
  /// Asked while a statement waits for the database lock; true ends the wait with BatchCancelled.
  std::function<bool()> cancelled;

 private:
  void run(Statement& s, const std::function<void(StatementResult&)>& onResult);
  /// Takes the database lock (recursively), waiting for other sessions' transactions unless the client cancels.
  void lockDatabase();
  Database& db_;
};

/// Splits a script into batches at lines holding only GO (any case, blanks around it allowed).
std::vector<std::string> splitBatches(const std::string& script);
