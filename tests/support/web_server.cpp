#include "web_server.h"

#include <mysql.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "base/platform.h"

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string shortened(const std::string& sql) { return sql.size() <= 200 ? sql : sql.substr(0, 200) + "..."; }

[[noreturn]] void fail(MYSQL* mysql, const std::string& sql) {
  throw std::runtime_error("MariaDB error " + std::to_string(mysql_errno(mysql)) + ": " + mysql_error(mysql) +
                           (sql.empty() ? std::string() : " in: " + shortened(sql)));
}

// Sends sql (one or more statements) and hands every result set to consume, if given.
template <typename Consume>
void run(MYSQL* mysql, const std::string& sql, Consume consume) {
  if (mysql_real_query(mysql, sql.data(), sql.size()) != 0) fail(mysql, sql);
  for (;;) {
    MYSQL_RES* result = mysql_store_result(mysql);
    if (result) {
      consume(result);
      mysql_free_result(result);
    } else if (mysql_field_count(mysql) != 0) {
      fail(mysql, sql);
    }
    int next = mysql_next_result(mysql);
    if (next > 0) fail(mysql, sql);
    if (next < 0) break;
  }
}

// The log table holds text in UTF-8: the server writes every byte of a statement that is not part of a
// valid UTF-8 sequence as the four characters \xNN (upper-case hex). This turns them back into the bytes.
std::string unescapeLogged(const std::string& logged) {
  auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
  auto value = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
  std::string bytes;
  bytes.reserve(logged.size());
  for (size_t i = 0; i < logged.size(); ++i) {
    if (logged[i] == '\\' && i + 3 < logged.size() && logged[i + 1] == 'x' && hex(logged[i + 2]) &&
        hex(logged[i + 3])) {
      bytes += static_cast<char>(value(logged[i + 2]) * 16 + value(logged[i + 3]));
      i += 3;
    } else {
      bytes += logged[i];
    }
  }
  return bytes;
}

}  // namespace

WebDb::WebDb(const std::string& serverDir) {
  static std::atomic<unsigned> counter{0};
  database_ = "stravne_t" + std::to_string(processId()) + "_" + std::to_string(++counter);

  const std::string portText = readFile(serverDir + "/port");
  port_ = static_cast<unsigned>(std::stoul(portText));

  mysql_ = mysql_init(nullptr);
  if (!mysql_) throw std::runtime_error("mysql_init failed");
  std::string where;
  if (!connectAsRoot(serverDir, where)) {
    std::string message = "cannot reach the test MariaDB server at " + where +
                          " (started by the CTest fixture "
                          "mariadb_start, or by hand with testenv/mariadb.sh start " +
                          serverDir + "): " + mysql_error(mysql_);
    mysql_close(mysql_);
    mysql_ = nullptr;
    throw std::runtime_error(message);
  }
  try {
    execOn("SET NAMES utf8mb4");
    execOn("DROP DATABASE IF EXISTS `" + database_ + "`");
    execOn("CREATE DATABASE `" + database_ + "` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci");
    execOn("USE `" + database_ + "`");
    execOn(readFile(std::string(LUNVERA_SOURCE_DIR) + "/testenv/web_schema.sql"));
  } catch (...) {
    mysql_close(mysql_);
    mysql_ = nullptr;
    throw;
  }
}

WebDb::~WebDb() {
  if (!mysql_) return;
  // A connection still open on the database (an uncommitted transaction in particular) would make the
  // DROP wait for its locks: end those connections first, and never wait long.
  try {
    std::vector<std::string> ids;
    run(mysql_, "SELECT ID FROM information_schema.PROCESSLIST WHERE DB='" + database_ + "' AND ID<>CONNECTION_ID()",
        [&](MYSQL_RES* result) {
          while (MYSQL_ROW row = mysql_fetch_row(result)) ids.emplace_back(row[0]);
        });
    for (const std::string& id : ids) {
      const std::string kill = "KILL CONNECTION " + id;
      mysql_real_query(mysql_, kill.data(), kill.size());
    }
    execOn("SET SESSION lock_wait_timeout=10");
    execOn("DROP DATABASE IF EXISTS `" + database_ + "`");
  } catch (const std::exception&) {
    // A database left behind does no harm to other tests: every test makes one of its own.
  }
  mysql_close(mysql_);
}

void WebDb::execOn(const std::string& sql) {
  run(mysql_, sql, [](MYSQL_RES*) {});
}

void WebDb::exec(const std::string& sql) { execOn(sql); }

std::string WebDb::query(const std::string& sql) {
  std::string rendered;
  bool first = true;
  run(mysql_, sql, [&](MYSQL_RES* result) {
    if (!first) return;
    first = false;
    const unsigned columns = mysql_num_fields(result);
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
      const unsigned long* lengths = mysql_fetch_lengths(result);
      for (unsigned i = 0; i < columns; ++i) {
        if (i > 0) rendered += '|';
        if (row[i])
          rendered.append(row[i], lengths[i]);
        else
          rendered += "NULL";
      }
      rendered += '\n';
    }
  });
  return rendered;
}

std::vector<std::string> WebDb::statementsOf(unsigned long threadId) {
  // The log is a CSV table appended in arrival order; a plain scan returns that order.
  const std::string sql =
      "SELECT argument FROM mysql.general_log WHERE command_type='Query' AND thread_id=" + std::to_string(threadId);
  std::vector<std::string> statements;
  run(mysql_, sql, [&](MYSQL_RES* result) {
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
      const unsigned long* lengths = mysql_fetch_lengths(result);
      statements.push_back(unescapeLogged(std::string(row[0], lengths[0])));
    }
  });
  return statements;
}

WebSettings WebDb::settings() const {
  WebSettings s;
  s.host = host();
  s.port = static_cast<int>(port());
  s.user = user();
  s.password = password();
  s.database = database();
  return s;
}
