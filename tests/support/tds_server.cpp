/*
 * Starts a tds-test-server child process for one test, talks to it through FreeTDS DB-Library and
 * reads back the batches it logged. The constructor makes a temporary folder and writes the
 * canteen schema plus the test's SQL into init.sql. It then starts the server on port 0 and learns
 * the chosen port from the first line the server prints. The destructor stops the process and
 * removes the folder. On Windows the server is the Linux build's, started under Wine through
 * /bin/sh, so the folder is reached both as a Unix path and through drive Z:. query() opens a
 * fresh connection per call and renders every result set as text.
 */
#include "tds_server.h"

#include <sybdb.h>
#ifdef _WIN32
#include <windows.h>

#include <thread>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/files.h"

namespace {

// Binary mode keeps line endings byte for byte; failure to open or write is checked once at the
// end and throws.
void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path);
}

// Messages collected by the DB-Library handlers during one query() call.
std::string g_failures;

// Installed only during query(): appends the DB-Library text and any operating system text as one
// line. INT_CANCEL makes the failing call return FAIL rather than end the process, and query()
// throws once g_failures is not empty.
int collectError(DBPROCESS*, int, int, int, char* dberrstr, char* oserrstr) {
  g_failures += std::string("DB-Library: ") + (dberrstr ? dberrstr : "");
  if (oserrstr && *oserrstr) g_failures += std::string(" (") + oserrstr + ")";
  g_failures += "\n";
  return INT_CANCEL;
}

// Messages of severity 10 or below are dropped as informational; a higher one becomes, for
// example, "Msg 50000, Level 16, State 1: text".
int collectMessage(DBPROCESS*, DBINT number, int state, int severity, char* text, char*, char*, int) {
  if (severity > 10) {
    char head[96];
    std::snprintf(head, sizeof head, "Msg %d, Level %d, State %d: ", int(number), severity, state);
    g_failures += head + std::string(text ? text : "") + "\n";
  }
  return 0;
}

std::string renderDateTime(const DBDATETIME& dt) {
  // Days since 1900-01-01 and 1/300 seconds since midnight.
  long days = dt.dtdays;
  // 1/300 second ticks to milliseconds, rounded: 300 ticks give (3000 + 1) / 3 = 1000 ms, one tick
  // gives 11 / 3 = 3 ms.
  long ms = (long(dt.dttime) * 10 + 1) / 3;
  // Civil date from days since 1970-01-01 (Howard Hinnant's algorithm).
  long z = days - 25567 + 719468;
  long era = (z >= 0 ? z : z - 146096) / 146097;
  long doe = z - era * 146097;
  long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long y = yoe + era * 400;
  long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long mp = (5 * doy + 2) / 153;
  long d = doy - (153 * mp + 2) / 5 + 1;
  long m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
  char buf[64];
  // The largest tick count of a day, 25919999, gives 86399997 ms, so the hour stays below 24.
  std::snprintf(buf, sizeof buf, "%04ld-%02ld-%02ld %02ld:%02ld:%02ld.%03ld", y, m, d, ms / 3600000, ms / 60000 % 60,
                ms / 1000 % 60, ms % 1000);
  return buf;
}

std::string renderValue(DBPROCESS* proc, int col) {
  // A value counts as NULL only when dbdata gives no pointer and dbdatlen gives 0.
  BYTE* data = dbdata(proc, col);
  DBINT len = dbdatlen(proc, col);
  if (data == nullptr && len == 0) return "NULL";
  switch (dbcoltype(proc, col)) {
    // Integer types are read in place at their own width; character types are copied by their
    // reported length rather than read up to a zero.
    case SYBINT1:
      return std::to_string(int(*reinterpret_cast<DBTINYINT*>(data)));
    case SYBINT2:
      return std::to_string(*reinterpret_cast<DBSMALLINT*>(data));
    case SYBINT4:
      return std::to_string(*reinterpret_cast<DBINT*>(data));
    case SYBINT8:
      return std::to_string(*reinterpret_cast<DBBIGINT*>(data));
    case SYBBIT:
      return std::to_string(int(*data));
    case SYBDATETIME:
      return renderDateTime(*reinterpret_cast<DBDATETIME*>(data));
    case SYBCHAR:
    case SYBVARCHAR:
    case SYBTEXT:
      return std::string(reinterpret_cast<const char*>(data), size_t(len));
    default: {
      char buf[128];
      // Any other type is converted by DB-Library into at most 127 bytes of text; a negative
      // result means the conversion failed and shows as "?".
      DBINT n = dbconvert(proc, dbcoltype(proc, col), data, len, SYBCHAR, reinterpret_cast<BYTE*>(buf), sizeof buf - 1);
      return n < 0 ? "?" : std::string(buf, size_t(n));
    }
  }
}

}  // namespace

#ifdef _WIN32
// The Windows build of the tests runs under Wine, which starts a Unix program given to CreateProcess as a Unix
// process: the TDS test server of the Linux build runs through /bin/sh, which reports its process id first.
// Folders are Unix paths for the server and the same paths on Wine's drive Z: for the tests.
namespace {

// Only an absolute Unix path in LUNVERA_WINE_TMP is taken; anything else falls back to /tmp.
std::string unixTempRoot() {
  const char* root = std::getenv("LUNVERA_WINE_TMP");
  return root != nullptr && root[0] == '/' ? root : "/tmp";
}

std::string onDriveZ(const std::string& unixPath) { return "Z:" + unixPath; }

// Runs a Unix command line through /bin/sh -c; waits for it when `wait`. Wine splits the line as Windows does,
// so the script is one double-quoted word and holds no double quote itself.
bool runUnix(const std::string& script, bool wait) {
  std::string line = "/bin/sh -c \"" + script + "\"";
  // Widened byte by byte, so only ASCII text in the line survives intact.
  std::wstring wide(line.begin(), line.end());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return false;
  // Without wait the process keeps running; closing the handles only releases them and does not
  // stop it.
  if (wait) WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace

TdsServer::TdsServer(const std::string& initSql, std::string user, std::string password, std::string database,
                     TdsSession session)
    : user_(std::move(user)), password_(std::move(password)), database_(std::move(database)) {
  // mkdtemp runs on the Z: form so the folder is made through Wine's view of the Unix file system;
  // dropping the two characters "Z:" gives the path the server sees.
  std::string pattern = unixTempRoot() + "/tds-test-server-XXXXXX";
  std::string windowsPattern = onDriveZ(pattern);
  if (!mkdtemp(windowsPattern.data())) throw std::runtime_error("cannot make a temporary folder");
  const std::string unixDir = windowsPattern.substr(2);
  dir_ = windowsPattern;
  logPath_ = dir_ + "/batches.log";
  writeFile(dir_ + "/init.sql", readFile(LUNVERA_SOURCE_DIR "/testenv/canteen_schema.sql") + "\nGO\n" + initSql + "\n");
  // Every argument is a folder name of ours or a test's user, password or database, in single quotes.
  for (const std::string* value : {&user_, &password_, &database_, &session.language})
    if (value->find_first_of("'\"") != std::string::npos) throw std::runtime_error("a quote in " + *value);
  // echo $$ writes the shell's process id, and exec replaces the shell by the server under that
  // same id, so the pid file names the server itself. Stdout goes to server.out, where the banner
  // is awaited, and stderr goes to server.err for the failure message.
  const std::string script = "echo $$ > " + unixDir + "/pid; exec " TDS_TEST_SERVER " --port 0 --db " + unixDir +
                             "/canteen.sqlite --database '" + database_ + "' --user '" + user_ + "' --password '" +
                             password_ + "' --language '" + session.language + "' --ansi-warnings " +
                             (session.ansiWarnings ? "on" : "off") + " --user-options " +
                             std::to_string(session.userOptions) + " --log " + unixDir + "/batches.log --init " +
                             unixDir + "/init.sql > " + unixDir + "/server.out 2> " + unixDir + "/server.err";
  if (!runUnix(script, false)) throw std::runtime_error("cannot start /bin/sh under Wine");
  const std::string prefix = "listening on 127.0.0.1:";
  std::string banner;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // server.out is reread every 20 ms until it holds a line feed or 30 seconds pass, since the file
  // may be seen partly written.
  while (banner.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    banner = readFile(dir_ + "/server.out");
  }
  // Read even when no banner came, so a started server can still be stopped; atoi gives 0 for a
  // missing or empty pid file, and then no kill is sent.
  pid_ = std::atoi(readFile(dir_ + "/pid").c_str());
  if (banner.rfind(prefix, 0) != 0) {
    const std::string err = readFile(dir_ + "/server.err");
    if (pid_ > 0) runUnix("kill -TERM " + std::to_string(pid_), true);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
    throw std::runtime_error("tds-test-server did not start: " + banner + err);
  }
  port_ = std::atoi(banner.c_str() + prefix.size());
}

TdsServer::~TdsServer() {
  if (pid_ > 0) {
    runUnix("kill -TERM " + std::to_string(pid_), true);
    // Gone once Linux forgets the process.
    const std::string proc = "Z:/proc/" + std::to_string(pid_);
    // Waits at most 250 × 20 ms = 5 s, checking the /proc entry through drive Z:, before the
    // folder is removed.
    for (int i = 0; i < 250 && std::filesystem::exists(proc); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pid_ = -1;
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}
#else
TdsServer::TdsServer(const std::string& initSql, std::string user, std::string password, std::string database,
                     TdsSession session)
    : user_(std::move(user)), password_(std::move(password)), database_(std::move(database)) {
  char pattern[] = "/tmp/tds-test-server-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("cannot make a temporary folder");
  dir_ = pattern;
  logPath_ = dir_ + "/batches.log";
  const std::string initPath = dir_ + "/init.sql";
  writeFile(initPath, readFile(LUNVERA_SOURCE_DIR "/testenv/canteen_schema.sql") + "\nGO\n" + initSql + "\n");

  // The child's stdout goes into this pipe so the parent can read the banner as soon as it is
  // printed.
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("cannot make a pipe");
  const std::string errPath = dir_ + "/server.err";
  const std::string userOptions = std::to_string(session.userOptions);
  pid_ = fork();
  // In the child, stdout becomes the pipe's write end and stderr becomes server.err when that file
  // opens; the read end is closed before execl replaces the process.
  if (pid_ == 0) {
    dup2(out[1], 1);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err >= 0) dup2(err, 2);
    close(out[0]);
    const std::string db = dir_ + "/canteen.sqlite";
    execl(TDS_TEST_SERVER, TDS_TEST_SERVER, "--port", "0", "--db", db.c_str(), "--database", database_.c_str(),
          "--user", user_.c_str(), "--password", password_.c_str(), "--language", session.language.c_str(),

          "--ansi-warnings", session.ansiWarnings ? "on" : "off", "--user-options", userOptions.c_str(), "--log",
          logPath_.c_str(), "--init", initPath.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails; the pipe then closes, read gives end of file, and the banner
    // check below fails.
    _exit(127);
  }
  // The parent must close its own write end, or read would never see end of file when the child
  // exits early.
  close(out[1]);
  std::string banner;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Stops at a line feed, at end of file or after 30 seconds; each poll waits at most 200 ms so
  // the deadline is checked between waits.
  while (banner.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    char buf[256];
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    banner.append(buf, size_t(n));
  }
  close(out[0]);
  const std::string prefix = "listening on 127.0.0.1:";
  // Any first output other than the listening line counts as a failed start: the child is stopped
  // and reaped, then the folder is removed and server.err's text is thrown with the banner.
  if (banner.rfind(prefix, 0) != 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    const std::string err = readFile(errPath);
    std::filesystem::remove_all(dir_);
    throw std::runtime_error("tds-test-server did not start: " + banner + err);
  }
  port_ = std::atoi(banner.c_str() + prefix.size());
}

TdsServer::~TdsServer() {
  // The child is reaped with waitpid so it has ended before its folder is removed.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

#endif

// host_ and the port learned at start, joined by a colon, as dbopen takes a server name.
std::string TdsServer::address() const { return host_ + ":" + std::to_string(port_); }

// Read fresh from the file on every call.
std::string TdsServer::log() const { return readFile(logPath_); }

// Each record is a header line starting "=== batch " and holding " bytes L", then L bytes of batch
// text and one more byte. Example: "=== batch 1 bytes 5\nhello\n" has its header end at 19, yields
// "hello" and moves pos to 19 + 1 + 5 + 1 = 26, the text's end. A trailing piece without a line
// feed ends the loop; a header of any other form throws.
std::vector<std::string> TdsServer::batches() const {
  const std::string text = log();
  std::vector<std::string> result;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) break;
    const std::string head = text.substr(pos, eol - pos);
    size_t bytes = head.find(" bytes ");
    if (head.rfind("=== batch ", 0) != 0 || bytes == std::string::npos)
      throw std::runtime_error("malformed batch log line: " + head);
    // stoul reads the digits after " bytes " and stops at the first non-digit.
    size_t length = std::stoul(head.substr(bytes + 7));
    result.push_back(text.substr(eol + 1, length));
    pos = eol + 1 + length + 1;
  }
  return result;
}

// Opening a temporary stream with trunc empties the file, which is closed again at the end of the
// statement.
void TdsServer::clearLog() { std::ofstream(logPath_, std::ios::binary | std::ios::trunc); }

// Every call logs in again as the test's user, selects the test's database and runs `sql` as one
// batch. Each result set becomes its column names joined by "|", then one line per row in the same
// form. A result set without columns adds nothing, and a FAIL from dbresults moves on to the next
// result.
std::string TdsServer::query(const std::string& sql) const {
  dbinit();
  // The handlers are swapped in for this call and restored before it returns or throws, so
  // g_failures gathers only this call's messages; every TdsServer shares it, so calls must not
  // overlap.
  EHANDLEFUNC oldErr = dberrhandle(collectError);
  MHANDLEFUNC oldMsg = dbmsghandle(collectMessage);
  g_failures.clear();
  std::string out;

  LOGINREC* login = dblogin();
  DBSETLUSER(login, user_.c_str());
  DBSETLPWD(login, password_.c_str());
  // UTF-8 as the client character set, so text columns arrive as UTF-8 bytes.
  DBSETLCHARSET(login, "UTF-8");
  dbsetlversion(login, DBVERSION_74);
  DBPROCESS* proc = dbopen(login, address().c_str());
  dbloginfree(login);
  if (proc) {
    // The chain stops at the first failing step; its error reaches g_failures through the
    // handlers, and the throw below discards any rows gathered.
    if (dbuse(proc, database_.c_str()) == SUCCEED && dbcmd(proc, sql.c_str()) == SUCCEED &&
        dbsqlexec(proc) == SUCCEED) {
      RETCODE rc;
      while ((rc = dbresults(proc)) != NO_MORE_RESULTS) {
        if (rc == FAIL) continue;
        const int cols = dbnumcols(proc);
        if (cols == 0) continue;
        for (int c = 1; c <= cols; ++c) out += (c > 1 ? "|" : "") + std::string(dbcolname(proc, c));
        out += "\n";
        while (dbnextrow(proc) != NO_MORE_ROWS) {
          for (int c = 1; c <= cols; ++c) out += (c > 1 ? "|" : "") + renderValue(proc, c);
          out += "\n";
        }
      }
    }
    dbclose(proc);
  }
  dberrhandle(oldErr);
  dbmsghandle(oldMsg);
  // Any collected message fails the call even when rows came back; with no messages and no
  // connection the text is "cannot connect to" and the address. The last line feed is dropped from
  // the exception text.
  if (!proc || !g_failures.empty()) {
    std::string failures = g_failures.empty() ? "cannot connect to " + address() : g_failures;
    if (!failures.empty() && failures.back() == '\n') failures.pop_back();
    throw std::runtime_error(failures);
  }
  return out;
}

// Runs `sql` for its effect only: the rendered rows are dropped, but failures still throw.
void TdsServer::exec(const std::string& sql) const { query(sql); }

// Everything a canteen connection needs to reach this server as the test's user.
CanteenSettings TdsServer::settings() const {
  CanteenSettings s;
  s.host = host_;
  s.port = port_;
  s.user = user_;
  s.password = password_;
  s.database = database_;
  return s;
}
