#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "db/canteen_connection.h"

/// A running tds-test-server for one test: a fresh SQLite file in a temporary folder, the canteen schema
/// (testenv/canteen_schema.sql) and the given init text already executed, listening on a free loopback port.
/// The destructor stops it (SIGTERM) and removes the folder.
///
/// Reaching it from FreeTDS DB-Library (what the canteen connection must do):
///   LOGINREC* l = dblogin(); DBSETLUSER(l, user); DBSETLPWD(l, password);
///   DBSETLCHARSET(l, "CP1250");          // texts travel as Windows-1250 bytes, unchanged
///   dbsetlversion(l, DBVERSION_74);      // or TDSVER=7.4 in the environment; 7.1 to 7.4 are served
///   DBPROCESS* p = dbopen(l, "127.0.0.1:PORT");   // "host:port" in the server name gives the port
///   dbuse(p, database);
/// The server's default database is already the one it serves; `use` of any other name fails with error 911.
/// From the command line: TDSVER=7.4 tsql -S 127.0.0.1:PORT -U sa -P ... (or bsqldb -S 127.0.0.1:PORT).
///
/// The log: every SQL batch the server receives, converted from UCS-2 to UTF-8 and otherwise exactly as sent
/// (CR LF kept, no trimming). batches() returns them in the order received, across all connections;
/// the init text run at start is not logged. query() and exec() are clients too: their batches (the `use`
/// that dbuse sends, then the statement) are logged like any other.
/// What every login's session starts with. The init text runs in us_english with ANSI_WARNINGS on either way.
struct TdsSession {
  /// The login's default language (--language): "us_english" (DATEFORMAT mdy) or "czech" (DATEFORMAT dmy:
  /// '2026-02-01' reads as 2 January).
  std::string language = "us_english";
  /// ANSI_WARNINGS on from the start (--ansi-warnings on): a too long text fails with 8152 instead of being cut.
  bool ansiWarnings = false;
  /// The server's "user options" (--user-options): 8 ANSI_WARNINGS, 32 ANSI_NULLS on at every login.
  int userOptions = 0;
  /// --encryption: "not-supported", "offer" or "require"; the latter two with certFile and keyFile (PEM).
  std::string encryption = "not-supported";
  std::string certFile, keyFile;
};

class TdsServer {
 public:
  /// REQUIRES: initSql is UTF-8 T-SQL, batches separated by lines holding only GO. Throws std::runtime_error
  /// when the server does not start (the init text failing included, with the server's message).
  explicit TdsServer(const std::string& initSql = "", std::string user = "sa", std::string password = "Kpt#5093",
                     std::string database = "TORAS_RADAZAD_BRELO", TdsSession session = {});
  ~TdsServer();
  TdsServer(const TdsServer&) = delete;
  TdsServer& operator=(const TdsServer&) = delete;

  int port() const { return port_; }
  const std::string& host() const { return host_; }
  /// "127.0.0.1:PORT", the server name to give dbopen.
  std::string address() const;
  const std::string& database() const { return database_; }
  const std::string& user() const { return user_; }
  const std::string& password() const { return password_; }
  const std::string& logPath() const { return logPath_; }
  /// The server process (a test may stop and continue it to stand for a server that hangs).
  pid_t pid() const { return pid_; }
  /// The program's canteen connection settings for this server.
  CanteenSettings settings() const;

  /// The raw log file: each batch as a line "=== batch N conn C bytes B ===" followed by exactly B bytes of
  /// the batch (UTF-8) and a line feed.
  std::string log() const;
  /// The logged batches in order, each exactly as received (UTF-8).
  std::vector<std::string> batches() const;
  /// Forgets everything logged so far.
  void clearLog();

  /// Runs UTF-8 T-SQL through DB-Library on a connection of its own and renders every result set as text:
  /// a line of column names joined by "|", then one line per row with the values joined by "|", each line
  /// ended by "\n"; result sets follow one another without a separator. Values: NULL as NULL, integers in
  /// decimal, decimals with their scale ("12.50"), date-times as "yyyy-mm-dd hh:nn:ss.mmm", texts in UTF-8
  /// as stored (a char(n) keeps its blanks). Throws std::runtime_error with the server's messages
  /// ("Msg 208, Level 16, State 1: Invalid object name 'x'.") when the statement fails.
  std::string query(const std::string& sql) const;
  /// Like query(), discarding the rows.
  void exec(const std::string& sql) const;

 private:
  /// Writes the canteen schema and then `initSql` into `path`, for the server's --init. The constructor and the
  /// destructor, which start and stop the server, are in tds_server_posix.cpp and tds_server_win32.cpp.
  static void writeInitFile(const std::string& path, const std::string& initSql);

  std::string host_ = "127.0.0.1";
  std::string user_, password_, database_;
  std::string dir_, logPath_;
  int port_ = 0;
  pid_t pid_ = -1;
};
