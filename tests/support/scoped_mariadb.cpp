/*
 * Starts and stops a private MariaDB server by running testenv/mariadb.sh through the shell, with
 * every run's output appended to script.log inside the server's own temporary folder.
 */
#include "scoped_mariadb.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "files.h"

namespace {

// Runs testenv/mariadb.sh with an action on `dir` and further options, its output going to the file log in `dir`.
int mariadbScript(const std::string& action, const std::string& dir, const std::string& options = "") {
  // The script and folder paths are wrapped in single quotes; the result is std::system's status,
  // nonzero when the script fails.
  const std::string command = "'" + std::string(LUNVERA_SOURCE_DIR) + "/testenv/mariadb.sh' " + action + " '" + dir +
                              "' " + options + " >>'" + dir + "/script.log' 2>&1";
  return std::system(command.c_str());
}

}  // namespace

ScopedMariaDb::ScopedMariaDb(const std::string& tlsNames) {
  std::string pattern = "/tmp/lvmdb.XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder from " + pattern);
  dir_ = pattern;
  if (mariadbScript("start", dir_, tlsNames.empty() ? "" : "'--tls=" + tlsNames + "'") != 0) {
    // The log is read before the folder is removed, since the exception text carries it; stop is
    // called anyway so the folder goes only afterwards.
    const std::string log = readFile(dir_ + "/script.log");
    mariadbScript("stop", dir_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
    throw std::runtime_error("the MariaDB server of " + dir_ + " did not start: " + log);
  }
}

ScopedMariaDb::~ScopedMariaDb() {
  mariadbScript("stop", dir_);
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}
