#include "db/canteen_connection.h"

#include <sybdb.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>

#include "base/cp1250.h"
#include "base/date_time.h"
#include "base/error.h"
#include "base/host_name.h"
#include "base/number_text.h"
#include "base/platform.h"
#include "base/whole_file.h"
#include "db/busy.h"
#include "db/canteen_connection_system.h"
#include "db/wait_notice.h"

namespace {

// What DB-Library and the server reported during one step, in the order the operator sees it.
struct Collected {
  std::string libraryErrors;               // "<text> <os text> \r" each
  std::string serverMessages;              // "<text> \r" each, severity above 1 only
  bool serverError = false;                // a server message of error severity (above 10)
  bool syntaxError = false;                // severity 15: the server refused the batch before running any of it
  bool noLink = false;                     // the server was not reached at all (or did not answer in time)
  ErrorCause cause = ErrorCause::Unknown;  // the weightiest cause reported so far

  void clear() {
    libraryErrors.clear();
    serverMessages.clear();
    serverError = false;
    syntaxError = false;
    noLink = false;
    cause = ErrorCause::Unknown;
  }
  // A refused login outweighs the timeout or lost connection it brings along, and those outweigh a statement's
  // error: the library reports "connection failed" beside the server's "login failed".
  void note(ErrorCause reported) {
    static constexpr auto weight = [](ErrorCause c) {
      switch (c) {
        case ErrorCause::LoginRefused:
          return 4;
        case ErrorCause::TimedOut:
          return 3;
        case ErrorCause::Unreachable:
          return 2;
        case ErrorCause::Statement:
          return 1;
        case ErrorCause::Unknown:
          break;
      }
      return 0;
    };
    if (weight(reported) > weight(cause)) cause = reported;
  }
  std::string message() const { return libraryErrors + serverMessages; }
};

// DB-Library's handlers are process-wide; they report into the connection whose call is running.
thread_local Collected* current = nullptr;

// What a DB-Library error number says about the failure.
ErrorCause libraryCause(int dberr) {
  switch (dberr) {
    case SYBETIME:  // timed out waiting for the server
      return ErrorCause::TimedOut;
    case SYBECONN:  // unable to connect: server unavailable or does not exist
    case SYBEFCON:  // server connection failed (with a login refusal the server's message outweighs it)
    case SYBEUHST:  // unknown host
    case SYBEREAD:  // read from the server failed
    case SYBEWRIT:  // write to the server failed
    case SYBESEOF:  // unexpected end of file from the server
    case SYBEDDNE:  // the connection is dead
      return ErrorCause::Unreachable;
    default:
      return ErrorCause::Unknown;
  }
}

// What a server message number of error severity says about the failure.
ErrorCause serverCause(DBINT msgno) {
  switch (msgno) {
    case 18456:  // login failed
    case 4060:   // cannot open the database requested by the login
    case 911:    // database does not exist (the database of the settings, selected at opening)
      return ErrorCause::LoginRefused;
    default:
      return ErrorCause::Statement;
  }
}

// FreeTDS 1.4 and later call the server "TDS server" where 1.3 (Debian 12's) says "Adaptive Server": the operator
// reads the same words whichever FreeTDS the program runs with (the Windows build has 1.5).
std::string libraryText(const char* text) {
  std::string result = text ? text : "";
  static const std::string newName = "TDS server", oldName = "Adaptive Server";
  for (size_t at = result.find(newName); at != std::string::npos; at = result.find(newName, at + oldName.size()))
    result.replace(at, newName.size(), oldName);
  return result;
}

// FreeTDS's configuration parser ends a value at ';' or '#', folds runs of blanks into one and reads lines of
// at most 255 characters: whether `value` comes through it unchanged on a line "\tca file = <value>".
bool carriedAsIs(const std::string& value) {
  static constexpr size_t lineRoom = 255 - std::char_traits<char>::length("\tca file = \n");
  if (value.empty() || value.size() > lineRoom || value.find_first_of(";#\r\n") != std::string::npos) return false;
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
  if (blank(value.front()) || blank(value.back())) return false;
  for (size_t i = 1; i < value.size(); ++i)
    if (blank(value[i]) && (value[i] != ' ' || blank(value[i - 1]))) return false;
  return true;
}

// Where the private configurations are, and how their names begin: "freetds-<process id>-<count>.conf" and ".pem".
std::string privateConfigFolder() { return userStateDirectory() + "lunvera/"; }
constexpr const char* kPrivateConfigPrefix = "freetds-";

// DB-Library has no login option for TLS: a connection that must set it reads a configuration file of its own,
// owner-only, named through FREETDSCONF while dbopen runs and removed after it, with the CA file it names when
// that is one of ours.
class PrivateConfig {
 public:
  static constexpr const char* server = "lunvera_canteen";

  explicit PrivateConfig(const CanteenSettings& s) {
    // The host and port were checked by open(): a host name or an address cannot end or add a line.
    const bool verify = s.sslMode == SslMode::VerifyCa || s.sslMode == SslMode::VerifyIdentity;
    std::string caText;
    if (verify && !s.sslCa.empty()) {
      int error = 0;
      std::optional<std::string> ca = tryReadWholeFile(s.sslCa, &error);
      if (!ca || s.sslCa.find_first_of("\r\n") != std::string::npos)
        throw AppError::fileOpen(s.sslCa, ca ? ENOENT : error);
      caText = std::move(*ca);
    }
    static std::atomic<int> counter{0};
    const std::string folder = privateConfigFolder();
    makeOwnerOnlyFolder(folder);
    const std::string base =
        folder + kPrivateConfigPrefix + std::to_string(processId()) + "-" + std::to_string(++counter);
    path_ = base + ".conf";
    std::string text = std::string("[") + server + "]\n\thost = " + s.host + "\n\tport = " + std::to_string(s.port) +
                       "\n\ttds version = 7.4\n\tencryption = " +
                       (s.sslMode == SslMode::Disabled    ? "off"
                        : s.sslMode == SslMode::Preferred ? "request"
                                                          : "require") +
                       "\n";
    // FreeTDS checks the certificate only when given a CA file. A path its parser would cut or fold, and the
    // system's roots where its TLS library cannot read them, travel as a file of ours in this folder.
    if (verify) {
      std::string caFile = "system";
      std::optional<std::string> copy;
      if (s.sslCa.empty())
        copy = systemRootCertificates();
      else if (!carriedAsIs(caFile = tlsLibraryPath(s.sslCa)))
        copy = caText;
      if (copy) {
        caPath_ = base + ".pem";
        writeFile(caPath_, *copy);
        caFile = tlsLibraryPath(caPath_);
      }
      if (!carriedAsIs(caFile)) {
        remove();
        throw AppError::fileCreate(caPath_, EINVAL);
      }
      text += "\tca file = " + caFile +
              "\n\tcheck certificate hostname = " + (s.sslMode == SslMode::VerifyIdentity ? "yes" : "no") + "\n";
    }
    writeFile(path_, text);
    before_ = swapFreeTdsConfigVariable(path_);
  }
  ~PrivateConfig() {
    swapFreeTdsConfigVariable(before_);
    remove();
  }
  PrivateConfig(const PrivateConfig&) = delete;
  PrivateConfig& operator=(const PrivateConfig&) = delete;

 private:
  std::string path_, caPath_;
  std::optional<std::string> before_;

  void writeFile(const std::string& path, const std::string& text) {
    std::FILE* f = nullptr;
    try {
      f = createOwnerOnlyFile(path);
    } catch (...) {
      remove();
      throw;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0 || !written) {
      const int error = errno;
      remove();
      throw AppError::fileCreate(path, error);
    }
  }
  void remove() {
    std::error_code ignored;
    for (const std::string* path : {&path_, &caPath_})
      if (!path->empty()) std::filesystem::remove(nativePath(*path), ignored);
  }
};

int onError(DBPROCESS*, int, int dberr, int oserr, char* dberrstr, char* oserrstr) {
  if (current) {
    current->note(libraryCause(dberr));
    if (dberr == SYBECONN || dberr == SYBEUHST || dberr == SYBETIME) current->noLink = true;
    current->libraryErrors += libraryText(dberrstr);
    current->libraryErrors += ' ';
    // Without an operating-system error (0 or DBNOERR) FreeTDS still hands over strerror(0): leave it out.
    if (oserr > 0 && oserrstr) current->libraryErrors += socketErrorText(oserr, oserrstr);
    current->libraryErrors += " \r";
  }
  return INT_CANCEL;  // the call fails; never INT_EXIT, which would end the program
}

int onMessage(DBPROCESS*, DBINT msgno, int, int severity, char* msgtext, char*, char*, int) {
  if (current && severity > 1) {
    current->serverMessages += msgtext ? msgtext : "";
    current->serverMessages += " \r";
    if (severity > 10) {
      current->serverError = true;
      current->note(serverCause(msgno));
    }
    if (severity == 15) current->syntaxError = true;
  }
  return 0;
}

// Routes the library's reports into `collected` for the time of one call sequence.
class Collecting {
 public:
  explicit Collecting(Collected& collected) : previous_(current) {
    dberrhandle(onError);
    dbmsghandle(onMessage);
    collected.clear();
    current = &collected;
  }
  ~Collecting() { current = previous_; }
  Collecting(const Collecting&) = delete;
  Collecting& operator=(const Collecting&) = delete;

 private:
  Collected* previous_;
};

void initLibrary() {
  static const bool initialised = dbinit() == SUCCEED;
  if (!initialised) throw AppError::canteen("DB-Library initialization failed \r");
}

std::string trimTrailingBlanks(const char* data, DBINT length) {
  while (length > 0 && data[length - 1] == ' ') --length;
  return std::string(data, static_cast<size_t>(length));
}

ColumnKind kindOf(int type) {
  switch (type) {
    case SYBINT1:
    case SYBINT2:
    case SYBINT4:
    case SYBINT8:
    case SYBINTN:
    case SYBBIT:
    case SYBBITN:
      return ColumnKind::Integer;
    case SYBFLT8:
    case SYBREAL:
    case SYBFLTN:
    case SYBDECIMAL:
    case SYBNUMERIC:
    case SYBMONEY:
    case SYBMONEY4:
    case SYBMONEYN:
      return ColumnKind::Decimal;
    case SYBDATETIME:
    case SYBDATETIME4:
    case SYBDATETIMN:
    case SYBDATE:
    case SYBMSDATE:
    case SYBMSDATETIME2:
    case SYBMSDATETIMEOFFSET:
    case SYBBIGDATETIME:
      return ColumnKind::DateTime;
    default:
      return ColumnKind::Text;
  }
}

bool isCharType(int type) {
  return type == SYBCHAR || type == SYBVARCHAR || type == SYBTEXT || type == SYBNTEXT || type == SYBNVARCHAR;
}

// One non-NULL value in the form ResultSet promises.
std::string valueOf(DBPROCESS* proc, int type, ColumnKind kind, const BYTE* data, DBINT length) {
  switch (kind) {
    case ColumnKind::Integer: {
      DBBIGINT value = 0;
      dbconvert(proc, type, data, length, SYBINT8, reinterpret_cast<BYTE*>(&value), sizeof value);
      return std::to_string(value);
    }
    case ColumnKind::Decimal: {
      if (type == SYBFLT8 || type == SYBREAL || type == SYBFLTN) {
        DBFLT8 value = 0;
        dbconvert(proc, type, data, length, SYBFLT8, reinterpret_cast<BYTE*>(&value), sizeof value);
        return generalNumber(static_cast<double>(value));
      }
      char buf[128];
      const DBINT n = dbconvert(proc, type, data, length, SYBCHAR, reinterpret_cast<BYTE*>(buf), sizeof buf - 1);
      return n > 0 ? generalNumber(std::string_view(buf, static_cast<size_t>(n))) : std::string("0");
    }
    case ColumnKind::DateTime: {
      DBDATEREC2 rec{};
      if (dbanydatecrack(proc, &rec, type, data) != SUCCEED) return {};
      int ms = static_cast<int>((rec.datensecond + 500000) / 1000000);
      if (ms > 999) ms = 999;
      DateTimeParts parts;
      parts.year = rec.dateyear;
      parts.month = rec.datemonth + 1;
      parts.day = rec.datedmonth;
      parts.hour = rec.datehour;
      parts.minute = rec.dateminute;
      parts.second = rec.datesecond;
      parts.millisecond = ms;
      return dateTimeLiteralMs(parts);
    }
    case ColumnKind::Text:
      break;
  }
  if (isCharType(type)) return trimTrailingBlanks(reinterpret_cast<const char*>(data), length);
  std::string buf(static_cast<size_t>(length) * 2 + 64, '\0');
  const DBINT n =
      dbconvert(proc, type, data, length, SYBCHAR, reinterpret_cast<BYTE*>(buf.data()), static_cast<DBINT>(buf.size()));
  if (n < 0) return {};
  return trimTrailingBlanks(buf.data(), n);
}

}  // namespace

struct CanteenConnection::Impl {
  CanteenSettings settings;
  DBPROCESS* proc = nullptr;
  Collected collected;
  bool answerLost = false;  // see CanteenConnection::answerLost

  LOGINREC* createLogin() const;
  void reportFailedLogin(const CanteenConnection& owner, bool ownConfig, const std::string& address);
  void startSession(DBPROCESS* opened);

  // Raises the collected reports when a call failed or the server reported an error.
  void check(bool ok) const {
    if (ok && !collected.serverError) return;
    std::string message = collected.message();
    if (message.empty()) message = "SQL Error: statement failed \r";
    throw AppError::canteen(std::move(message)).withCause(collected.cause);
  }

  // The current result's column names, kinds and text widths into `result`; returns the columns' server types.
  std::vector<int> readColumns(int columns, ResultSet& result) const {
    std::vector<int> types;
    for (int c = 1; c <= columns; ++c) {
      const char* name = dbcolname(proc, c);
      result.columnNames.emplace_back(name ? name : "");
      types.push_back(dbcoltype(proc, c));
      result.columnKinds.push_back(kindOf(types.back()));
      result.columnWidths.push_back(isCharType(types.back()) ? static_cast<int>(dbcollen(proc, c)) : 0);
    }
    return types;
  }

  // The current row's cells and NULL flags onto `result`.
  void readRow(int columns, const std::vector<int>& types, ResultSet& result) const {
    for (int c = 1; c <= columns; ++c) {
      const BYTE* data = dbdata(proc, c);
      if (data == nullptr) {
        result.cells.emplace_back();
        result.nulls.push_back(true);
        continue;
      }
      const size_t i = static_cast<size_t>(c - 1);
      result.cells.push_back(valueOf(proc, types[i], result.columnKinds[i], data, dbdatlen(proc, c)));
      result.nulls.push_back(false);
    }
  }

  // Sends one batch and reads all its results; rows of the first result with columns are kept.
  ResultSet run(const std::string& sql) {
    const WaitScope wait(DatabaseWait::Database::Canteen, false, settings.statementTimeout);
    Collecting collecting(collected);
    // The library keeps one statement timeout for all its connections: this connection's, for this batch.
    dbsettime(settings.statementTimeout);
    ResultSet result;
    answerLost = false;
    const bool liveBefore = !dbdead(proc);
    if (dbcmd(proc, sql.c_str()) != SUCCEED) {
      dbfreebuf(proc);
      check(false);
    }
    bool ok = dbsqlexec(proc) == SUCCEED;
    bool haveColumns = false;
    int failuresInARow = 0;
    while (ok || failuresInARow == 0) {
      const RETCODE rc = dbresults(proc);
      if (rc == NO_MORE_RESULTS) break;
      if (rc != SUCCEED) {
        ok = false;
        if (++failuresInARow > 1 || dbdead(proc)) break;
        continue;
      }
      failuresInARow = 0;
      const int columns = dbnumcols(proc);
      const bool keep = columns > 0 && !haveColumns;
      std::vector<int> types;
      if (keep) {
        haveColumns = true;
        types = readColumns(columns, result);
      }
      for (;;) {
        const STATUS row = dbnextrow(proc);
        if (row == NO_MORE_ROWS) break;
        if (row == FAIL) {
          ok = false;
          break;
        }
        if (!keep || row != REG_ROW) continue;
        readRow(columns, types, result);
      }
      if (!ok) break;
    }
    if (!ok && !dbdead(proc)) dbcancel(proc);
    if (!ok || collected.serverError) answerLost = liveBefore && dbdead(proc) && !collected.serverError;
    check(ok);
    return result;
  }
};

std::string canteenAddressProblem(const CanteenSettings& s) {
  if (!isServerAddress(s.host))
    return cz("má klíč IP v oddílu [LogONms] neplatnou hodnotu „") + s.host +
           cz("“: platí název počítače, adresa IPv4 nebo adresa IPv6.");
  if (!isPortNumber(s.port))
    return cz("má klíč SQLport v oddílu [LogONms] neplatnou hodnotu „") + std::to_string(s.port) +
           cz("“: platí číslo od 1 do 65535.");
  return "";
}

void removeStaleCanteenConfigs() {
  std::error_code error;
  const std::filesystem::path folder = nativePath(privateConfigFolder());
  std::vector<std::filesystem::path> stale;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = fromNativePath(it->path().filename());
    if (name.rfind(kPrivateConfigPrefix, 0) != 0) continue;
    const auto endsWith = [&name](const std::string& end) {
      return name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
    };
    if (!endsWith(".conf") && !endsWith(".pem")) continue;
    const std::string pid = name.substr(std::char_traits<char>::length(kPrivateConfigPrefix));
    char* after = nullptr;
    const long id = std::strtol(pid.c_str(), &after, 10);
    if (after == pid.c_str() || *after != '-' || id <= 0 || id == processId() || processRunning(id)) continue;
    stale.push_back(it->path());
  }
  for (const std::filesystem::path& path : stale) std::filesystem::remove(path, error);
}

CanteenConnection::CanteenConnection(CanteenSettings settings) : impl_(std::make_unique<Impl>()) {
  impl_->settings = std::move(settings);
}

CanteenConnection::~CanteenConnection() {
  try {
    close();
  } catch (...) {
    // Nothing to report at program end.
  }
}

// A login record with the settings' user, password and client charset, the protocol version and packet size.
LOGINREC* CanteenConnection::Impl::createLogin() const {
  LOGINREC* login = dblogin();
  if (!login) check(false);
  DBSETLUSER(login, settings.user.c_str());
  DBSETLPWD(login, settings.password.c_str());
  DBSETLCHARSET(login, "CP1250");
  // FreeTDS's "auto" would probe other protocol versions; the server speaks TDS 7.4.
  dbsetlversion(login, DBVERSION_74);
  // The largest packet SQL Server takes (it answers with the size it grants): a source query's rows arrive in an
  // eighth of the reads of the default 4096 bytes, and each read is a round through the system (under Wine a
  // call into its server).
  DBSETLPACKET(login, 32767);
  return login;
}

// Raises why dbopen failed, naming the server by `address` also where a private configuration (`ownConfig`)
// gave the library its own server name.
void CanteenConnection::Impl::reportFailedLogin(const CanteenConnection& owner, bool ownConfig,
                                                const std::string& address) {
  Collected& c = collected;
  // The library names the server as dbopen was given it: the operator reads the address.
  const std::string ownName = std::string("(") + PrivateConfig::server + ")";
  for (size_t at = c.libraryErrors.find(ownName); ownConfig && at != std::string::npos;
       at = c.libraryErrors.find(ownName, at))
    c.libraryErrors.replace(at, ownName.size(), "(" + address + ")");
  if (c.message().empty()) throw AppError::cannotConnect().withCause(ErrorCause::Unreachable);
  // The server was reached and dropped the login without a word of its own: the TLS negotiation failed
  // (no encryption where it must be, a certificate that fails, or a server requiring what DISABLED refuses).
  if (ownConfig && !c.noLink && !c.serverError) {
    AppError error = AppError::canteen(c.message());
    ErrorOrigin origin = owner.errorOrigin();
    origin.connecting = true;
    origin.tls = true;
    error.setOrigin(std::move(origin));
    throw error;
  }
  check(false);
}

// Takes the opened connection and sets its session up; on failure the connection is closed again.
void CanteenConnection::Impl::startSession(DBPROCESS* opened) {
  try {
    {
      Collecting collecting(collected);
      proc = opened;
      check(dbuse(opened, settings.database.c_str()) == SUCCEED);
      // The client-side limit on text read back; the server's own limit follows in the next batch.
      check(dbsetopt(opened, DBTEXTLIMIT, "2147483647", 0) == SUCCEED);
    }
    run("set textsize 2147483647 set quoted_identifier on");
    run("SET TRANSACTION ISOLATION LEVEL READ COMMITTED");
    // The login's default language sets the date format ('2026-02-01' is 2 January under a Czech one): the
    // 'yyyy-mm-dd' literals of the import and of the source queries must read as year, month, day.
    run("SET DATEFORMAT ymd");
    // A server's "user options" may start a session with ANSI_NULLS or implicit transactions on: the upload's
    // "PRECTENO=null" must find the NULL rows, and every statement must commit by itself.
    run("SET ANSI_NULLS OFF SET IMPLICIT_TRANSACTIONS OFF");
  } catch (...) {
    proc = nullptr;
    dbclose(opened);
    throw;
  }
}

void CanteenConnection::open() {
  if (impl_->proc) return;
  BusyScope busy;
  const CanteenSettings& s = impl_->settings;
  // The host goes into FreeTDS's configuration and its server name: only a name or an address may get there.
  if (const std::string problem = canteenAddressProblem(s); !problem.empty())
    throw AppError::settings(cz("V nastavení ") + problem);
  static std::once_flag staleRemoved;
  std::call_once(staleRemoved, removeStaleCanteenConfigs);
  initLibrary();
  const WaitScope wait(DatabaseWait::Database::Canteen, true, s.connectTimeout);
  DBPROCESS* proc = nullptr;
  {
    Collecting collecting(impl_->collected);
    // A server that accepts and never answers must end in an error, not hang the program.
    dbsetlogintime(s.connectTimeout);
    dbsettime(s.statementTimeout);
    LOGINREC* login = impl_->createLogin();
    // PREFERRED is FreeTDS's own default; the other modes go through a configuration of this connection's own.
    std::unique_ptr<PrivateConfig> config;
    if (s.sslMode != SslMode::Preferred) {
      try {
        config = std::make_unique<PrivateConfig>(s);
      } catch (...) {
        dbloginfree(login);
        throw;
      }
    }
    const std::string address = s.host + ":" + std::to_string(s.port);
    proc = dbopen(login, config ? PrivateConfig::server : address.c_str());
    dbloginfree(login);
    if (!proc) impl_->reportFailedLogin(*this, config != nullptr, address);
  }
  impl_->startSession(proc);
}

bool CanteenConnection::connected() const { return impl_->proc != nullptr; }

void CanteenConnection::close() {
  if (!impl_->proc) return;
  BusyScope busy;
  // A dry run holds back every transaction, so it has nothing to roll back.
  if (!dryRun_) {
    try {
      impl_->run("if @@trancount > 0 rollback");
    } catch (const AppError&) {
      // A dropped connection has nothing left to roll back.
    }
  }
  Collecting collecting(impl_->collected);
  dbclose(impl_->proc);
  impl_->proc = nullptr;
}

ResultSet CanteenConnection::execute(const std::string& statement) {
  std::optional<std::string> filtered;
  if (dryRun_ && !(filtered = dryRun_->filter(statement))) return {};
  BusyScope busy;
  open();
  return impl_->run(filtered ? *filtered : statement);
}

void CanteenConnection::executeStatements(std::vector<std::string> statements) {
  BusyScope busy;
  open();
  // A dry run records and filters statement by statement.
  if (dryRun_) {
    for (const std::string& statement : statements) execute(statement);
    return;
  }
  if (statements.size() < 2) {
    for (const std::string& statement : statements) impl_->run(statement);
    return;
  }
  size_t first = 0;
  while (first < statements.size()) {
    size_t end = first + 1;
    if (!hasComment(statements[first], Dialect::Canteen)) {
      while (end < statements.size() && end - first < canteenBatchStatements &&
             !hasComment(statements[end], Dialect::Canteen))
        ++end;
    }
    if (end == first + 1) {
      impl_->run(statements[first]);
    } else {
      std::string batch = "SET XACT_ABORT ON";
      for (size_t i = first; i < end; ++i) {
        batch += ";\r\n";
        batch += statements[i];
      }
      try {
        impl_->run(batch);
      } catch (const AppError&) {
        // A syntax error refuses the whole batch: send it again statement by statement, so that the ones
        // before the faulty statement take effect and the faulty one reports its error as it would alone.
        if (!impl_->collected.syntaxError || dbdead(impl_->proc)) throw;
        for (size_t i = first; i < end; ++i) impl_->run(statements[i]);
      }
    }
    first = end;
  }
}

void CanteenConnection::setSettings(CanteenSettings settings) {
  close();
  impl_->settings = std::move(settings);
}

const CanteenSettings& CanteenConnection::settings() const { return impl_->settings; }

bool CanteenConnection::answerLost() const { return impl_->answerLost; }

ErrorOrigin CanteenConnection::errorOrigin() const {
  return databaseOrigin(ErrorOrigin::Kind::CanteenDatabase, settings());
}
