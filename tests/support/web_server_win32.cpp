#include <mysql.h>

#include "web_server.h"

// The Windows build reaches the Linux server over TCP (root logs in without a password from the loopback too).
bool WebDb::connectAsRoot(const std::string&, std::string& where) {
  where = "127.0.0.1:" + std::to_string(port_);
  return mysql_real_connect(mysql_, "127.0.0.1", "root", "", nullptr, port_, nullptr, CLIENT_MULTI_STATEMENTS) !=
         nullptr;
}
