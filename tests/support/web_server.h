#pragma once

#include <string>
#include <vector>

#include "db/web_connection.h"

struct st_mysql;

/// A database of its own in the throwaway MariaDB server that the test run starts (testenv/mariadb.sh,
/// directory LUNVERA_MARIADB_DIR), holding the web schema (testenv/web_schema.sql), for one test.
///
/// The constructor connects as root over the server's socket (SET NAMES utf8mb4), creates the database
/// "stravne_t<pid>_<counter>" and loads the schema into it; the destructor drops it. The web user
/// (user()/password()) has all rights on it. Every failure throws std::runtime_error carrying the server's
/// message, which fails the running test. Not copyable.
class WebDb {
 public:
  WebDb() : WebDb(LUNVERA_MARIADB_DIR) {}
  /// The same in the server whose folder (testenv/mariadb.sh start DIR) is `serverDir`.
  explicit WebDb(const std::string& serverDir);
  ~WebDb();
  WebDb(const WebDb&) = delete;
  WebDb& operator=(const WebDb&) = delete;

  /// Where the program's web connection reaches the test database.
  std::string host() const { return "127.0.0.1"; }
  unsigned port() const { return port_; }
  std::string database() const { return database_; }
  /// The program's web connection settings for this database, as the web user.
  WebSettings settings() const;
  std::string user() const { return "dazedivEZE"; }
  std::string password() const { return "HJBkolider"; }

  /// Runs one or more statements (separated by ";") as root in the test database; text is UTF-8.
  void exec(const std::string& sql);

  /// Runs one query as root in the test database and renders its rows: one line per row, each ended
  /// by "\n", the columns joined by "|", NULL written as NULL, text in UTF-8. No rows give "".
  std::string query(const std::string& sql);

  /// The statements (general log entries of command type 'Query') that the connection with this
  /// thread id sent, in the order the server received them, as the bytes sent (Windows-1250 for a
  /// connection that said SET CHARACTER SET cp1250). The server logs a statement when it arrives, so
  /// failing statements are included; it drops leading blanks and trailing blanks and ";" of each.
  /// The log table stores bytes that are not valid UTF-8 as the text \xNN, which is turned back into the
  /// byte here; a statement that itself holds a backslash, "x" and two upper-case hex digits is misread.
  std::vector<std::string> statementsOf(unsigned long threadId);

  /// Root's connection, for tests that need Connector/C directly; owned by this object.
  st_mysql* connection() const { return mysql_; }

 private:
  void execOn(const std::string& sql);
  /// Connects `mysql_` as root to the server of `serverDir` (web_server_posix.cpp: its socket;
  /// web_server_win32.cpp: 127.0.0.1 and port_); false on failure, with where it tried in `where`.
  bool connectAsRoot(const std::string& serverDir, std::string& where);

  st_mysql* mysql_ = nullptr;
  unsigned port_ = 0;
  std::string database_;
};
