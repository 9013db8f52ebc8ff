#pragma once
// Certificates and an HTTPS server for tests of verified TLS: a throwaway CA that signs a server certificate
// for given names, and OpenSSL's own test server (`openssl s_server -WWW`) serving a folder over HTTPS on
// 127.0.0.1 with that certificate.

#include <sys/types.h>

#include <string>

/// A CA made with openssl in a temporary folder (removed by the destructor), and a server certificate it signs
/// for `names` (subjectAltName entries, "IP:127.0.0.1,DNS:localhost"). Throws std::runtime_error when openssl
/// fails. (On Windows, https_server_win32.cpp: openssl runs as a Linux program under Wine; no HttpsServer.)
class TestCa {
 public:
  explicit TestCa(const std::string& names = "IP:127.0.0.1,DNS:localhost");
  ~TestCa();
  TestCa(const TestCa&) = delete;
  TestCa& operator=(const TestCa&) = delete;

  /// The CA's certificate as the program names it: on Windows a path on Wine's drive Z: with backslashes, in a
  /// folder whose name has a space.
  std::string caFile() const { return caFile_; }
  /// The server's certificate and key as the test servers (Linux programs) name them.
  std::string certFile() const { return dir_ + "/server.pem"; }
  std::string keyFile() const { return dir_ + "/server-key.pem"; }

 private:
  std::string dir_;  // a Unix path
  std::string caFile_;
};

/// The shell commands that make, in the current folder, the CA (ca.pem, ca-key.pem) and the server's certificate
/// for `names` (server.pem, server-key.pem) with the openssl program.
std::string testCaCommands(const std::string& names);

/// Serves the files put into it over HTTPS (HTTP/1.0, status 200, no length announced; 404 for a missing file)
/// with the certificate of `ca`, until destroyed. Throws std::runtime_error when it does not start.
class HttpsServer {
 public:
  explicit HttpsServer(const TestCa& ca);
  ~HttpsServer();
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  /// "127.0.0.1:PORT".
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  /// Serves `body` at `path` ("/soubory/revivazoz.ver") from now on.
  void put(const std::string& path, const std::string& body);

 private:
  std::string root_;
  pid_t pid_ = -1;
  int port_ = 0;
};
