#pragma once
// A peer that accepts connections on 127.0.0.1 and never answers: for tests of connect, login and read
// timeouts against any protocol (TDS, MySQL, HTTP). What a client sends is read and dropped, so the client
// never blocks on a full send buffer, and no byte ever comes back.

#include <atomic>
#include <string>
#include <thread>

class SilentServer {
 public:
  SilentServer();  // throws std::runtime_error when it cannot listen
  /// Closes every accepted connection and stops listening.
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  int port() const { return port_; }
  std::string host() const { return "127.0.0.1"; }
  /// The number of connections accepted so far.
  int accepted() const { return accepted_.load(); }
  /// Waits up to timeoutMs for at least one accepted connection; true when there is one.
  bool waitForConnection(int timeoutMs) const;

 private:
  void run();

  int listenFd_ = -1;
  int wakeFds_[2] = {-1, -1};
  int port_ = 0;
  std::atomic<int> accepted_{0};
  std::thread thread_;
};
