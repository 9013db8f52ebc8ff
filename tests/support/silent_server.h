#pragma once
// A peer that accepts connections on 127.0.0.1 and never answers: for tests of connect, login and read
// timeouts against any protocol (TDS, MySQL, HTTP). What a client sends is read and dropped, so the client
// never blocks on a full send buffer, and no byte ever comes back.

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "support/loopback_peer.h"

class SilentServer {
 public:
  SilentServer();  // throws std::runtime_error when it cannot listen
  /// Closes every accepted connection and stops listening.
  ~SilentServer() = default;
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  int port() const { return peer_.port(); }
  std::string host() const { return "127.0.0.1"; }
  /// The number of connections accepted so far.
  int accepted() const { return accepted_.load(); }
  /// Waits up to timeoutMs for at least one accepted connection; true when there is one.
  bool waitForConnection(int timeoutMs) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (accepted() == 0) {
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

 private:
  void run();

  std::atomic<int> accepted_{0};
  LoopbackPeer peer_{"silent server"};  // last: its thread stops before the rest goes
};
