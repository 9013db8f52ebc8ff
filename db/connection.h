#pragma once
// The two database connections. Each opens on its first use and then stays open until it is closed or destroyed.
// All texts are Windows-1250.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/date_time.h"
#include "base/error.h"
#include "db/dry_run.h"
#include "db/statement_splitter.h"

/// How the web connection uses TLS, as MySQL clients name the modes (settings key "SslMode").
enum class SslMode {
  Disabled,        // never encrypt
  Preferred,       // encrypt when the server offers TLS, without checking its certificate; plain otherwise
  Required,        // encrypt or refuse; the certificate is not checked
  VerifyCa,        // encrypt, and the certificate must be signed by a trusted CA
  VerifyIdentity,  // as VerifyCa, and the certificate must name the host connected to
};

/// The mode named by `text` ("DISABLED", "PREFERRED", "REQUIRED", "VERIFY_CA", "VERIFY_IDENTITY", any letter
/// case, blanks around ignored); nullopt for any other text.
std::optional<SslMode> sslModeFromText(std::string_view text);
/// The name of `mode` as sslModeFromText reads it, in capitals.
const char* sslModeText(SslMode mode);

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
  SslMode sslMode = SslMode::Preferred;  // key "SslMode"
  /// Key "SslCa": a PEM file of the CA certificates that VerifyCa and VerifyIdentity trust; empty: the system's
  /// trust store. Not used by the other modes.
  std::string sslCa;
};

/// Where the canteen database is and how to log in (settings section "LogONms").
struct CanteenSettings {
  std::string host = "192.168.1.10";  // the canteen's server
  std::string user = "sa";
  std::string password;  // no built-in password: the shipped lunvera.ini carries it
  int port = 1433;
  std::string database = "TORAS_RADAZAD_BRELO";
  int connectTimeout = 15;     // seconds to reach the server and log in; 0 waits without limit
  int statementTimeout = 600;  // seconds a statement may wait for the server's answer; 0: no limit
};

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

  /// The component's name ("ZConnection1", "ZConnection22").
  virtual const std::string& name() const = 0;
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
  bool dryRun() const { return dryRun_ != nullptr; }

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
class WebConnection : public Connection {
 public:
  explicit WebConnection(WebSettings settings = {});
  ~WebConnection() override;
  const std::string& name() const override;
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

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

/// The most statements one canteen batch carries (a marking script has one per sent row).
inline constexpr size_t canteenBatchStatements = 1000;

/// `ZConnection22`: the canteen database over FreeTDS DB-Library, client charset CP1250. On opening: login with
/// user and password only, the database selected, text limit raised, "set textsize 2147483647 set
/// quoted_identifier on", then "SET TRANSACTION ISOLATION LEVEL READ COMMITTED", then "SET DATEFORMAT ymd" (so
/// that 'yyyy-mm-dd' literals read as year, month, day whatever the login's language). ANSI null comparison and
/// ANSI_WARNINGS are never switched on. Errors: each library error as "<text> <os text> \r" (the os text empty when
/// there is none), then each server message of severity above 1 as "<text> \r"; informational messages are dropped and
/// never raise an error by themselves. Only what the failing step reported is in the message (earlier steps' reports
/// are forgotten). When the library reports nothing at all: "Cannot connect to SQL server" for a failed login,
/// "SQL Error: statement failed \r" for a failed statement.
/// Timeouts (CanteenSettings): the connect timeout covers reaching the server and the login; the statement
/// timeout each wait for the server's answer. A statement that times out fails with the library's timeout
/// error and leaves the connection dead (it still counts as open and every later statement fails); the server
/// is told to cancel it.
class CanteenConnection : public Connection {
 public:
  explicit CanteenConnection(CanteenSettings settings = {});
  ~CanteenConnection() override;
  const std::string& name() const override;
  Dialect dialect() const override { return Dialect::Canteen; }
  void open() override;
  bool connected() const override;
  void close() override;
  ResultSet execute(const std::string& sql) override;
  /// Two or more statements go in batches of up to canteenBatchStatements statements, each batch
  /// "SET XACT_ABORT ON;\r\n" + the statements joined by ";\r\n", so that a failing statement ends its batch and
  /// the ones before it stay done. A batch the server refuses as a whole for a syntax error (nothing of it
  /// ran) is sent again one statement per batch, so the statements before the faulty one still take effect.
  void executeStatements(std::vector<std::string> statements) override;
  ErrorOrigin errorOrigin() const override;
  /// Whether the last request that failed had gone out on a live connection that then died (or timed out) before
  /// the server answered, without the server reporting an error: what it did on the server is unknown.
  bool answerLost() const;

  /// Closes the connection and takes new settings, used at the next opening.
  void setSettings(CanteenSettings settings);
  const CanteenSettings& settings() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
