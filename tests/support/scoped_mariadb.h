#pragma once

#include <string>

/// A MariaDB server of its own for tests that change a server-wide setting (for example max_allowed_packet),
/// which would disturb the tests sharing the run's server: testenv/mariadb.sh starts it in a fresh temporary
/// folder (with the web schema and the web user, at the server's default limits); the destructor stops it and
/// removes the folder. Pass dir() to WebDb. Throws std::runtime_error when the server does not start.
class ScopedMariaDb {
 public:
  ScopedMariaDb();
  ~ScopedMariaDb();
  ScopedMariaDb(const ScopedMariaDb&) = delete;
  ScopedMariaDb& operator=(const ScopedMariaDb&) = delete;

  const std::string& dir() const { return m_dir; }

 private:
  std::string m_dir;
};
