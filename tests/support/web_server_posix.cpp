/*
 * Connects as root through the mysqld.sock socket in serverDir, reporting that socket path through
 * where.
 */
#include <mysql.h>

#include "web_server.h"

bool WebDb::connectAsRoot(const std::string& serverDir, std::string& where) {
  where = serverDir + "/mysqld.sock";
  return mysql_real_connect(mysql_, nullptr, "root", "", nullptr, 0, where.c_str(), CLIENT_MULTI_STATEMENTS) != nullptr;
}
