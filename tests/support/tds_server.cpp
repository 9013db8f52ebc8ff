#include "tds_server.h"

#include <sybdb.h>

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

void TdsServer::writeInitFile(const std::string& path, const std::string& initSql) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << readFile(LUNVERA_SOURCE_DIR "/testenv/canteen_schema.sql") + "\nGO\n" + initSql + "\n";
  if (!out) throw std::runtime_error("cannot write " + path);
}

namespace {

// Messages collected by the DB-Library handlers during one query() call.
std::string g_failures;

int collectError(DBPROCESS*, int, int, int, char* dberrstr, char* oserrstr) {
  g_failures += std::string("DB-Library: ") + (dberrstr ? dberrstr : "");
  if (oserrstr && *oserrstr) g_failures += std::string(" (") + oserrstr + ")";
  g_failures += "\n";
  return INT_CANCEL;
}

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
  std::snprintf(buf, sizeof buf, "%04ld-%02ld-%02ld %02ld:%02ld:%02ld.%03ld", y, m, d, ms / 3600000, ms / 60000 % 60,
                ms / 1000 % 60, ms % 1000);
  return buf;
}

std::string renderValue(DBPROCESS* proc, int col) {
  BYTE* data = dbdata(proc, col);
  DBINT len = dbdatlen(proc, col);
  if (data == nullptr && len == 0) return "NULL";
  switch (dbcoltype(proc, col)) {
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
      DBINT n = dbconvert(proc, dbcoltype(proc, col), data, len, SYBCHAR, reinterpret_cast<BYTE*>(buf), sizeof buf - 1);
      return n < 0 ? "?" : std::string(buf, size_t(n));
    }
  }
}

}  // namespace

std::string TdsServer::address() const { return host_ + ":" + std::to_string(port_); }

std::string TdsServer::log() const { return readFile(logPath_); }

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
    size_t length = std::stoul(head.substr(bytes + 7));
    result.push_back(text.substr(eol + 1, length));
    pos = eol + 1 + length + 1;
  }
  return result;
}

void TdsServer::clearLog() { std::ofstream(logPath_, std::ios::binary | std::ios::trunc); }

std::string TdsServer::query(const std::string& sql) const {
  dbinit();
  EHANDLEFUNC oldErr = dberrhandle(collectError);
  MHANDLEFUNC oldMsg = dbmsghandle(collectMessage);
  g_failures.clear();
  std::string out;

  LOGINREC* login = dblogin();
  DBSETLUSER(login, user_.c_str());
  DBSETLPWD(login, password_.c_str());
  DBSETLCHARSET(login, "UTF-8");
  dbsetlversion(login, DBVERSION_74);
  DBPROCESS* proc = dbopen(login, address().c_str());
  dbloginfree(login);
  if (proc) {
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
  if (!proc || !g_failures.empty()) {
    std::string failures = g_failures.empty() ? "cannot connect to " + address() : g_failures;
    if (!failures.empty() && failures.back() == '\n') failures.pop_back();
    throw std::runtime_error(failures);
  }
  return out;
}

void TdsServer::exec(const std::string& sql) const { query(sql); }

CanteenSettings TdsServer::settings() const {
  CanteenSettings s;
  s.host = host_;
  s.port = port_;
  s.user = user_;
  s.password = password_;
  s.database = database_;
  return s;
}
