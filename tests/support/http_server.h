#pragma once
// A small HTTP/1.1 server for tests, on 127.0.0.1 at a free port, answering from a table of paths in a thread
// of its own. It can answer any status, cut a body short, answer late or without end, and records every request
// with its headers.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct HttpRequest {
  std::string method;
  std::string target;  // as sent: "/soubory/x", or "http://host/soubory/x" through a proxy
  std::vector<std::pair<std::string, std::string>> headers;
  /// The value of the first header of that name (compared without regard to case); "" when absent.
  std::string header(const std::string& name) const;
};

struct HttpReply {
  int status = 200;
  std::string body;
  /// When set, the connection is closed after this many body bytes, the full length having been announced.
  long cutAfter = -1;
  /// Further header lines, e.g. "Location: /soubory/x".
  std::string extraHeaders;
  /// Milliseconds to wait before answering: a slow server.
  int delayMs = 0;
  /// When set, no length is announced and the body is sent over and over until the client hangs up.
  bool endless = false;
};

/// Serves until destroyed. Paths not put are answered 404 with a small error page.
class HttpServer {
 public:
  HttpServer();  // throws std::runtime_error when it cannot listen
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  int port() const { return port_; }
  /// "127.0.0.1:PORT".
  std::string host() const;

  /// Answers requests for `path` ("/soubory/revivazoz.ver") with `reply` from now on.
  void put(const std::string& path, HttpReply reply);
  void remove(const std::string& path);
  /// The requests received so far, in order.
  std::vector<HttpRequest> requests() const;

 private:
  void run();
  void serve(int fd);

  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, HttpReply>> replies_;
  std::vector<HttpRequest> requests_;
  std::thread thread_;
};
