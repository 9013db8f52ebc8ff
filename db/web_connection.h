#pragma once
// `ZConnection1`, the web database (MySQL) over MariaDB Connector/C, and its settings.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "db/ssl_mode.h"

/// Where the web database is and how to log in (settings section "Web").
struct WebSettings {
  std::string host = "mysql.stravne-online.cz";  // the provider's web database host
  int port = 3306;
  std::string user = "dazedivEZE";
  std::string password;  // no built-in password: the shipped lunvera.ini carries it
  std::string database = "stravne";
  bool compress = true;        // connection property "Compress=yes"
  int connectTimeout = 15;     // seconds to reach the server and log in; 0 waits without limit
  int statementTimeout = 600;  // seconds a statement may wait for the server to take or answer it; 0: no limit
  /// Key "LockIdleTimeout": seconds the server lets the session that holds the school's run lock stand idle
  /// before it ends it, freeing the lock a silently dead link would hold; 0: the server's own wait_timeout.
  int lockIdleTimeout = 180;
  SslMode sslMode = SslMode::Preferred;  // key "SslMode"
  /// Key "SslCa": a PEM file of the CA certificates that VerifyCa and VerifyIdentity trust; empty: the system's
  /// trust store. Not used by the other modes.
  std::string sslCa;

  bool operator==(const WebSettings&) const = default;
};

/// `ZConnection1`: the web database over MariaDB Connector/C. On opening: compressed protocol when asked,
/// connects straight into the database, then sends exactly "SET CHARACTER SET cp1250" and nothing else.
/// Errors: "SQL Error: " + the client's or server's text trimmed; "Cannot connect to SQL server" without text.
/// TLS (WebSettings::sslMode): Required and the verifying modes refuse a server without TLS, and the verifying
/// modes a certificate they cannot verify, before the login where the client library can (VerifyIdentity, a
/// certificate that fails) and otherwise right after it; in every case before any statement is sent. Such a
/// refusal is "SQL Error: TLS/SSL error: ..." with the origin marked `tls` and `connecting`. An SslCa file the
/// verifying modes cannot read is AppError::fileOpen, before anything is sent.
/// Timeouts (WebSettings): the connect timeout covers reaching the server and its greeting; the statement
/// timeout each wait for the server to take or answer a statement. A timed-out connection is dropped by the
/// client: it still counts as open and every later statement fails.
/// Threads: one thread at a time uses the connection; only the keep-alive (startKeepAlive) runs beside it, and its
/// pings take turns with the connection's own requests.
class WebConnection : public Connection {
 public:
  explicit WebConnection(WebSettings settings = {});
  ~WebConnection() override;
  Dialect dialect() const override { return Dialect::Web; }
  void open() override;
  bool connected() const override;
  void close() override;
  ResultSet execute(const std::string& sql) override;
  /// Joins consecutive statements with ";" into multi-statement requests no longer than requestLimit(); the
  /// server runs them in order and stops at the first error. A statement holding a comment goes alone.
  void executeStatements(std::vector<std::string> statements) override;

  /// Dry-run mode only: makes `table` a temporary table of this session holding a copy of the rows `where` selects,
  /// so that what the run's statements change in those rows they change in the copy, and later reads see it as in
  /// the real run. Not recorded: the real run never sends it. Opens the connection if needed.
  void standInForDryRun(const std::string& table, const std::string& where);

  /// The longest statement text one request may carry: the server's max_allowed_packet, read with
  /// "SELECT @@max_allowed_packet" once per opening, less room for the protocol. Opens the connection if needed.
  size_t requestLimit();
  /// The server's max_allowed_packet as read by requestLimit() (0 when the server gave none).
  unsigned long long maxAllowedPacket();
  /// The longest statement to build for this server: requestLimit(), or no limit (SIZE_MAX) when the server gave
  /// no max_allowed_packet. Opens the connection if needed.
  size_t statementLimit();
  ErrorOrigin errorOrigin() const override;

  /// Closes the connection and takes new settings, used at the next opening.
  void setSettings(WebSettings settings);
  const WebSettings& settings() const;
  /// The rows the UPDATE statements sent since the last call matched (found, whether or not they changed), summed;
  /// the count starts again at 0. A statement a dry run held back matched none.
  unsigned long long takeRowsMatched();
  /// The server's id of this connection (0 while closed): tests find its statements in the server's log.
  unsigned long threadId() const;
  /// The TLS cipher the open connection uses; "" while closed or when it travels in clear.
  std::string tlsCipher() const;

  /// From now until stopKeepAlive(), a thread of its own pings the server (no statement: nothing is logged or
  /// recorded) whenever the open connection has stood idle for `idle`, so that a short server-side idle limit
  /// never ends a session in use while the program works elsewhere. A ping on a dead link fails as a statement
  /// would, and the connection's next request then reports the loss. Calling it again changes `idle`.
  void startKeepAlive(std::chrono::milliseconds idle);
  /// Stops the pings and waits for the thread; nothing when none runs.
  void stopKeepAlive();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
