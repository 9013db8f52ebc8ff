#pragma once

#include <string>

/// A MariaDB server of its own for tests that change a server-wide setting (for example max_allowed_packet),
/// which would disturb the tests sharing the run's server: testenv/mariadb.sh starts it in a fresh temporary
/// folder (with the web schema and the web user, at the server's default limits); the destructor stops it and
/// removes the folder. Pass dir() to WebDb. Throws std::runtime_error when the server does not start.
/// With `tlsNames` the server offers TLS with a certificate for those names (subjectAltName entries such as
/// "IP:127.0.0.1,DNS:localhost") signed by a test CA made at its start (caFile()).
class ScopedMariaDb {
 public:
  explicit ScopedMariaDb(const std::string& tlsNames = "");
  ~ScopedMariaDb();
  ScopedMariaDb(const ScopedMariaDb&) = delete;
  ScopedMariaDb& operator=(const ScopedMariaDb&) = delete;

  const std::string& dir() const { return dir_; }
  /// The test CA's certificate (PEM) of a server started with TLS.
  std::string caFile() const { return dir_ + "/tls/ca.pem"; }

 private:
  std::string dir_;
};
