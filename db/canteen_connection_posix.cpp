/*
 * POSIX side of the canteen connection's system hooks: FREETDSCONF is set or removed in the
 * process environment, FreeTDS reads the system trust store itself, and paths pass through
 * unchanged.
 */
#include <cstdlib>

#include "db/canteen_connection_system.h"

std::optional<std::string> swapFreeTdsConfigVariable(const std::optional<std::string>& value) {
  std::optional<std::string> before;
  if (const char* old = std::getenv("FREETDSCONF")) before = old;
  // An absent value removes the variable instead of setting it empty; setenv's last argument 1
  // overwrites any existing value.
  if (value)
    setenv("FREETDSCONF", value->c_str(), 1);
  else
    unsetenv("FREETDSCONF");
  // The earlier value is returned so that a second call with it restores the environment.
  return before;
}

// Debian's FreeTDS (GnuTLS) reads the system's store (/etc/ssl/certs) for "system".
std::optional<std::string> systemRootCertificates() { return std::nullopt; }

std::string tlsLibraryPath(const std::string& path) { return path; }
