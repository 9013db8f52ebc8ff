#pragma once
// `ZConnection22`, the canteen database (SQL Server) over FreeTDS DB-Library, and its settings.

#include <memory>
#include <string>
#include <vector>

#include "db/connection.h"
#include "db/ssl_mode.h"

/// Where the canteen database is and how to log in (settings section "LogONms").
struct CanteenSettings {
  std::string host = "192.168.1.10";  // the canteen's server
  std::string user = "sa";
  std::string password;  // no built-in password: the shipped lunvera.ini carries it
  int port = 1433;
  std::string database = "TORAS_RADAZAD_BRELO";
  int connectTimeout = 15;     // seconds to reach the server and log in; 0 waits without limit
  int statementTimeout = 600;  // seconds a statement may wait for the server's answer; 0: no limit
  /// Key "SslMode". Preferred encrypts what the server's offer covers (the login against a server that offers
  /// encryption, the whole session against one that requires it) without checking the certificate; Required
  /// and the verifying modes encrypt the whole session or refuse.
  SslMode sslMode = SslMode::Preferred;
  /// Key "SslCa": a PEM file of the CA certificates that VerifyCa and VerifyIdentity trust; empty: the system's
  /// trust store. Not used by the other modes.
  std::string sslCa;

  bool operator==(const CanteenSettings&) const = default;
};

/// What is wrong with the canteen server's address in `s`, as the rest of a sentence that names where the
/// settings are ("má klíč IP v oddílu [LogONms] neplatnou hodnotu „…“: …", Windows-1250): the host must be a host
/// name, an IPv4 or an IPv6 address (isServerAddress), the port 1 to 65535. "" when both are fine.
std::string canteenAddressProblem(const CanteenSettings& s);

/// Removes the private FreeTDS configurations (and their CA copies) that processes which have ended left in the
/// state folder: a process killed during the canteen login leaves them behind. Those of running processes stay.
/// Done at the program's start and by the first opening of a canteen connection in each process; nothing is
/// reported.
void removeStaleCanteenConfigs();

/// The most statements one canteen batch carries (a marking script has one per sent row).
inline constexpr size_t canteenBatchStatements = 1000;

/// `ZConnection22`: the canteen database over FreeTDS DB-Library, client charset CP1250. On opening: login with
/// user and password only, the database selected, text limit raised, "set textsize 2147483647 set
/// quoted_identifier on", then "SET TRANSACTION ISOLATION LEVEL READ COMMITTED", then "SET DATEFORMAT ymd" (so
/// that 'yyyy-mm-dd' literals read as year, month, day whatever the login's language), then "SET ANSI_NULLS OFF
/// SET IMPLICIT_TRANSACTIONS OFF" (so that "= null" finds NULLs and each statement commits by itself, whatever
/// the server's user options). ANSI_WARNINGS are never switched on. Errors: each library error as "<text> <os text> \r"
/// (the os text empty when there is none), then each server message of severity above 1 as "<text> \r"; informational
/// messages are dropped and never raise an error by themselves. Only what the failing step reported is in the message
/// (earlier steps' reports are forgotten). When the library reports nothing at all: "Cannot connect to SQL server" for
/// a failed login, "SQL Error: statement failed \r" for a failed statement.
/// A host or port that canteenAddressProblem refuses is AppError::settings ("V nastavení " + the problem) before
/// anything is written or sent: the host reaches FreeTDS's configuration.
/// TLS (CanteenSettings::sslMode): a server without encryption, or a certificate the verifying modes cannot
/// verify, is refused during the login, before any statement, with the origin marked `tls` and `connecting`.
/// An SslCa file the verifying modes cannot read is AppError::fileOpen, before anything is sent.
/// Timeouts (CanteenSettings): the connect timeout covers reaching the server and the login; the statement
/// timeout each wait for the server's answer. A statement that times out fails with the library's timeout
/// error and leaves the connection dead (it still counts as open and every later statement fails); the server
/// is told to cancel it.
class CanteenConnection : public Connection {
 public:
  explicit CanteenConnection(CanteenSettings settings = {});
  ~CanteenConnection() override;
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
