#include "db/web_connection.h"

#include <errmsg.h>
#include <mysql.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include "base/error.h"
#include "base/number_text.h"
#include "base/platform.h"
#include "db/busy.h"
#include "db/wait_notice.h"

namespace {

ColumnKind kindOf(enum_field_types type) {
  switch (type) {
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_DATETIME2:
    case MYSQL_TYPE_TIMESTAMP2:
      return ColumnKind::DateTime;
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_YEAR:
      return ColumnKind::Integer;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
      return ColumnKind::Decimal;
    default:
      return ColumnKind::Text;
  }
}

// Reads a stored result into the client's copy, the values in the forms ResultSet promises.
void readResult(MYSQL_RES* res, ResultSet& out) {
  const unsigned columns = mysql_num_fields(res);
  MYSQL_FIELD* fields = mysql_fetch_fields(res);
  for (unsigned c = 0; c < columns; ++c) {
    out.columnNames.emplace_back(fields[c].name, fields[c].name_length);
    out.columnKinds.push_back(kindOf(fields[c].type));
  }
  const auto rows = static_cast<size_t>(mysql_num_rows(res));
  out.cells.reserve(rows * columns);
  out.nulls.reserve(rows * columns);
  while (MYSQL_ROW row = mysql_fetch_row(res)) {
    const unsigned long* lengths = mysql_fetch_lengths(res);
    for (unsigned c = 0; c < columns; ++c) {
      if (row[c] == nullptr) {
        out.cells.emplace_back();
        out.nulls.push_back(true);
        continue;
      }
      std::string_view value(row[c], lengths[c]);
      if (out.columnKinds[c] == ColumnKind::Decimal)
        out.cells.push_back(generalNumber(value));
      else
        out.cells.emplace_back(value);
      out.nulls.push_back(false);
    }
  }
}

// The text the client library gives when it must encrypt and the server offers no TLS; used for the same
// refusal where the library itself falls back to clear text.
const char* const noTlsText = "TLS/SSL error: SSL is required, but the server does not support it";

// Sets the client's TLS options for `s.sslMode`. The library encrypts whenever asked to use TLS and the server
// offers it; it checks the chain when a CA file or folder is given, the chain and the host name with
// VERIFY_SERVER_CERT, and refuses a server without TLS before the login only with VERIFY_SERVER_CERT.
void setTlsOptions(MYSQL* mysql, const WebSettings& s) {
  const my_bool useTls = s.sslMode != SslMode::Disabled;
  mysql_options(mysql, MYSQL_OPT_SSL_ENFORCE, &useTls);
  if (s.sslMode == SslMode::VerifyCa || s.sslMode == SslMode::VerifyIdentity) {
    // Without SslCa, the system's trust store.
    if (s.sslCa.empty()) {
      const std::string store = systemCertificateFolder();
      if (!store.empty()) mysql_options(mysql, MYSQL_OPT_SSL_CAPATH, store.c_str());
    } else {
      mysql_options(mysql, MYSQL_OPT_SSL_CA, s.sslCa.c_str());
    }
  }
  // Where the system's trust store is no folder (Windows: Schannel and the system store), the library checks the
  // chain only with VERIFY_SERVER_CERT, which checks the host name too: VERIFY_CA without SslCa takes it rather
  // than check nothing.
  const bool chainOnlyWithHost = s.sslCa.empty() && systemCertificateFolder().empty();
  const my_bool verifyHost =
      s.sslMode == SslMode::VerifyIdentity || (s.sslMode == SslMode::VerifyCa && chainOnlyWithHost);
  mysql_options(mysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verifyHost);
}

using Clock = std::chrono::steady_clock;

// What a client error number says about the failure. A connection lost or never greeted counts as timed out
// when the wait for the server lasted the whole timeout (`timeout` seconds, 0: none), else as unreachable.
ErrorCause causeOf(unsigned number, Clock::time_point waitStart, int timeout) {
  const bool waitedOut = timeout > 0 && Clock::now() - waitStart >= std::chrono::milliseconds(timeout * 1000 - 100);
  switch (number) {
    case 1044:  // access denied to the database
    case 1045:  // access denied for the user
    case 1049:  // unknown database
    case 1130:  // host not allowed to connect
    case 1129:  // host blocked after too many failed connections
      return ErrorCause::LoginRefused;
    case CR_CONNECTION_ERROR:
    case CR_CONN_HOST_ERROR:
    case CR_UNKNOWN_HOST:
    case CR_SERVER_GONE_ERROR:
    case CR_SERVER_LOST:
      return waitedOut ? ErrorCause::TimedOut : ErrorCause::Unreachable;
    default:
      // Client errors (2000 and up) are the library's own; everything else the server reported.
      return number >= CR_MIN_ERROR && number <= CR_MAX_ERROR ? ErrorCause::Unknown : ErrorCause::Statement;
  }
}

}  // namespace

std::optional<SslMode> sslModeFromText(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
  for (SslMode mode :
       {SslMode::Disabled, SslMode::Preferred, SslMode::Required, SslMode::VerifyCa, SslMode::VerifyIdentity})
    if (upper == sslModeText(mode)) return mode;
  return std::nullopt;
}

const char* sslModeText(SslMode mode) {
  switch (mode) {
    case SslMode::Disabled:
      return "DISABLED";
    case SslMode::Preferred:
      return "PREFERRED";
    case SslMode::Required:
      return "REQUIRED";
    case SslMode::VerifyCa:
      return "VERIFY_CA";
    case SslMode::VerifyIdentity:
      return "VERIFY_IDENTITY";
  }
  return "PREFERRED";
}

struct WebConnection::Impl {
  WebSettings settings;
  MYSQL* mysql = nullptr;
  bool limitRead = false;              // whether max_allowed_packet was read on this opening
  unsigned long long packetLimit = 0;  // the server's max_allowed_packet (0: the server gave none)
  size_t requestLimit = 0;
  unsigned long long rowsMatched = 0;  // by the UPDATEs since takeRowsMatched()

  // The client library is not for two threads at once: every use of `mysql` holds `use`, the keep-alive's ping
  // too. Recursive, since execute() opens the connection.
  std::recursive_mutex use;
  Clock::time_point lastUse{};  // when the server last heard from this connection; under `use`

  // The keep-alive thread and what it waits on.
  std::mutex keepAliveMutex;
  std::condition_variable keepAliveWake;
  std::thread keepAliveThread;
  bool keepAliveStop = false;
  Clock::duration keepAliveIdle{};

  // Pings whenever the open connection has been idle for keepAliveIdle, until told to stop.
  void keepAlive() {
    std::unique_lock lock(keepAliveMutex);
    while (!keepAliveStop) {
      const Clock::duration idle = keepAliveIdle;
      lock.unlock();
      Clock::time_point due;
      {
        std::lock_guard busy(use);
        if (mysql && Clock::now() >= lastUse + idle) {
          // A failed ping leaves the connection broken; the next request reports it.
          mysql_ping(mysql);
          lastUse = Clock::now();
        }
        due = (mysql ? lastUse : Clock::now()) + idle;
      }
      lock.lock();
      keepAliveWake.wait_until(lock, due, [this] { return keepAliveStop; });
    }
  }

  // Raises the client's last error; `waitStart` is when the failing request was sent.
  [[noreturn]] void fail(Clock::time_point waitStart) const {
    const char* text = mysql_error(mysql);
    throw AppError::sql(text ? text : "").withCause(causeOf(mysql_errno(mysql), waitStart, settings.statementTimeout));
  }
};

WebConnection::WebConnection(WebSettings settings) : impl_(std::make_unique<Impl>()) {
  impl_->settings = std::move(settings);
}

WebConnection::~WebConnection() {
  stopKeepAlive();
  close();
}

namespace {

// A CA file that cannot be read would only show as a certificate that fails; name the file instead.
void checkCaReadable(const WebSettings& s) {
  if ((s.sslMode == SslMode::VerifyCa || s.sslMode == SslMode::VerifyIdentity) && !s.sslCa.empty()) {
    std::FILE* ca = std::fopen(s.sslCa.c_str(), "rb");
    if (!ca) throw AppError::fileOpen(s.sslCa, errno);
    std::fclose(ca);
  }
}

// A client handle with the settings' compression, plugin folder, timeouts and TLS options, not yet connected.
MYSQL* createClient(const WebSettings& s) {
  MYSQL* mysql = mysql_init(nullptr);
  if (!mysql) throw AppError::cannotConnect();
  if (s.compress) mysql_options(mysql, MYSQL_OPT_COMPRESS, nullptr);
  // Authentication plugins (caching_sha2_password of a MySQL 8 server) beside the program where they travel with it.
  if (const std::string plugins = clientPluginFolder(); !plugins.empty())
    mysql_options(mysql, MYSQL_PLUGIN_DIR, plugins.c_str());
  // A server that accepts and never answers must end in an error, not hang the program.
  if (s.connectTimeout > 0) {
    const auto seconds = static_cast<unsigned>(s.connectTimeout);
    mysql_options(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &seconds);
  }
  if (s.statementTimeout > 0) {
    const auto seconds = static_cast<unsigned>(s.statementTimeout);
    mysql_options(mysql, MYSQL_OPT_READ_TIMEOUT, &seconds);
    mysql_options(mysql, MYSQL_OPT_WRITE_TIMEOUT, &seconds);
  }
  setTlsOptions(mysql, s);
  return mysql;
}

// The session's one setup statement; on failure the handle is closed and the server's error raised.
void setCharset(MYSQL* mysql, const WebSettings& s) {
  static const std::string charset = "SET CHARACTER SET cp1250";
  const Clock::time_point charsetStart = Clock::now();
  if (mysql_real_query(mysql, charset.data(), charset.size()) != 0) {
    const std::string text = mysql_error(mysql);
    const ErrorCause cause = causeOf(mysql_errno(mysql), charsetStart, s.statementTimeout);
    mysql_close(mysql);
    throw AppError::sql(text).withCause(cause);
  }
}

}  // namespace

void WebConnection::open() {
  std::lock_guard using_(impl_->use);
  if (impl_->mysql) return;
  BusyScope busy;
  const WebSettings& s = impl_->settings;
  checkCaReadable(s);
  MYSQL* mysql = createClient(s);
  // A refusal for TLS carries its origin already, so that the hint names the TLS keys.
  auto tlsRefusal = [&](const std::string& text) {
    mysql_close(mysql);
    AppError error = AppError::sql(text);
    ErrorOrigin origin = errorOrigin();
    origin.connecting = true;
    origin.tls = true;
    error.setOrigin(std::move(origin));
    return error;
  };
  const WaitScope wait(DatabaseWait::Database::Web, true, s.connectTimeout);
  // Straight into the database; multi-statement requests carry a script's statements in few round trips.
  const Clock::time_point connectStart = Clock::now();
  if (!mysql_real_connect(mysql, s.host.c_str(), s.user.c_str(), s.password.c_str(), s.database.c_str(),
                          static_cast<unsigned>(s.port), nullptr, CLIENT_MULTI_STATEMENTS)) {
    const std::string text = mysql_error(mysql);
    if (mysql_errno(mysql) == CR_SSL_CONNECTION_ERROR) throw tlsRefusal(text);
    const ErrorCause cause = causeOf(mysql_errno(mysql), connectStart, s.connectTimeout);
    mysql_close(mysql);
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
      throw AppError::cannotConnect().withCause(ErrorCause::Unreachable);
    throw AppError::sql(text).withCause(cause);
  }
  // The library falls back to clear text for a server without TLS unless it also checks the host name.
  if (mustEncrypt(s.sslMode) && mysql_get_ssl_cipher(mysql) == nullptr) throw tlsRefusal(noTlsText);
  setCharset(mysql, s);
  impl_->mysql = mysql;
  impl_->lastUse = Clock::now();
}

bool WebConnection::connected() const { return impl_->mysql != nullptr; }

void WebConnection::close() {
  std::lock_guard using_(impl_->use);
  if (!impl_->mysql) return;
  BusyScope busy;
  mysql_close(impl_->mysql);
  impl_->mysql = nullptr;
  impl_->limitRead = false;
}

ResultSet WebConnection::execute(const std::string& statement) {
  std::optional<std::string> filtered;
  if (dryRun_ && !(filtered = dryRun_->filter(statement))) return {};
  const std::string& sql = filtered ? *filtered : statement;
  BusyScope busy;
  std::lock_guard using_(impl_->use);
  open();
  const WaitScope wait(DatabaseWait::Database::Web, false, impl_->settings.statementTimeout);
  MYSQL* mysql = impl_->mysql;
  const Clock::time_point sent = Clock::now();
  impl_->lastUse = sent;
  if (mysql_real_query(mysql, sql.data(), sql.size()) != 0) impl_->fail(sent);
  ResultSet result;
  bool first = true;
  for (;;) {
    MYSQL_RES* res = mysql_store_result(mysql);
    if (res) {
      if (first) readResult(res, result);
      mysql_free_result(res);
    } else if (mysql_field_count(mysql) != 0) {
      impl_->fail(sent);
    } else if (const char* info = mysql_info(mysql)) {
      // An UPDATE tells the rows it found apart from those it changed: "Rows matched: 1  Changed: 0  Warnings: 0".
      static constexpr char matched[] = "Rows matched: ";
      if (std::strncmp(info, matched, sizeof matched - 1) == 0)
        impl_->rowsMatched += std::strtoull(info + sizeof matched - 1, nullptr, 10);
    }
    first = false;
    // A CALL ends with a status result of its own; read everything so the connection is ready again.
    const int more = mysql_next_result(mysql);
    if (more == -1) break;
    if (more > 0) impl_->fail(sent);
  }
  impl_->lastUse = Clock::now();
  return result;
}

size_t WebConnection::requestLimit() {
  maxAllowedPacket();
  return impl_->requestLimit;
}

unsigned long long WebConnection::maxAllowedPacket() {
  if (!impl_->limitRead) {
    const ResultSet result = execute("SELECT @@max_allowed_packet");
    const unsigned long long packet = result.cells.empty() ? 0 : std::strtoull(result.cells[0].c_str(), nullptr, 10);
    // The command byte and packet headers travel in the same limit; keep a margin for them. A limit below the
    // margin lets no statement be joined to another (and none pass the upload's check for a row).
    constexpr size_t protocolRoom = 1024;
    impl_->packetLimit = packet;
    impl_->requestLimit = packet == 0 ? protocolRoom : packet > protocolRoom ? packet - protocolRoom : 0;
    impl_->limitRead = true;
  }
  return impl_->packetLimit;
}

size_t WebConnection::statementLimit() { return maxAllowedPacket() == 0 ? SIZE_MAX : requestLimit(); }

void WebConnection::standInForDryRun(const std::string& table, const std::string& where) {
  if (!dryRun_) throw std::logic_error("a stand-in table outside a dry run");
  // Sent past the filter: it is the preview's own statement, not one of the run.
  std::unique_ptr<DryRun> filter = std::move(dryRun_);
  try {
    execute("CREATE TEMPORARY TABLE " + table + " AS SELECT * FROM " + table + " WHERE " + where);
  } catch (...) {
    dryRun_ = std::move(filter);
    throw;
  }
  dryRun_ = std::move(filter);
  dryRun_->addSessionTable(table);
}

void WebConnection::executeStatements(std::vector<std::string> statements) {
  BusyScope busy;
  open();
  // A dry run records and filters statement by statement.
  if (statements.size() < 2 || dryRun_) {
    for (const std::string& statement : statements) execute(statement);
    return;
  }
  const size_t limit = requestLimit();
  // Each request is built in a buffer of its exact size while the statements it takes are freed, so a large
  // INSERT is never held twice.
  size_t first = 0;
  while (first < statements.size()) {
    size_t end = first + 1;
    size_t size = statements[first].size();
    if (!hasComment(statements[first], Dialect::Web)) {
      while (end < statements.size() && size + 1 + statements[end].size() <= limit &&
             !hasComment(statements[end], Dialect::Web))
        size += 1 + statements[end++].size();
    }
    if (end == first + 1) {
      execute(statements[first]);
    } else {
      std::string request;
      request.reserve(size);
      for (size_t i = first; i < end; ++i) {
        if (i > first) request += ';';
        request += statements[i];
        statements[i] = std::string();
      }
      execute(request);
    }
    statements[first] = std::string();
    first = end;
  }
}

void WebConnection::setSettings(WebSettings settings) {
  close();
  impl_->settings = std::move(settings);
}

const WebSettings& WebConnection::settings() const { return impl_->settings; }

unsigned long long WebConnection::takeRowsMatched() { return std::exchange(impl_->rowsMatched, 0); }

void WebConnection::startKeepAlive(std::chrono::milliseconds idle) {
  {
    std::lock_guard lock(impl_->keepAliveMutex);
    impl_->keepAliveIdle = idle;
    impl_->keepAliveStop = false;
  }
  impl_->keepAliveWake.notify_all();
  if (!impl_->keepAliveThread.joinable()) impl_->keepAliveThread = std::thread([this] { impl_->keepAlive(); });
}

void WebConnection::stopKeepAlive() {
  if (!impl_->keepAliveThread.joinable()) return;
  {
    std::lock_guard lock(impl_->keepAliveMutex);
    impl_->keepAliveStop = true;
  }
  impl_->keepAliveWake.notify_all();
  impl_->keepAliveThread.join();
}

unsigned long WebConnection::threadId() const { return impl_->mysql ? mysql_thread_id(impl_->mysql) : 0; }

std::string WebConnection::tlsCipher() const {
  const char* cipher = impl_->mysql ? mysql_get_ssl_cipher(impl_->mysql) : nullptr;
  return cipher ? cipher : "";
}

ErrorOrigin WebConnection::errorOrigin() const { return databaseOrigin(ErrorOrigin::Kind::WebDatabase, settings()); }
