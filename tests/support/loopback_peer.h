#pragma once
// What the tests' own network peers share: a listening socket on 127.0.0.1 at a port the system picks, and the
// thread that serves it until the peer is destroyed (loopback_peer.cpp; with Windows Sockets
// tests/windows/loopback_peer_win32.cpp).

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

class LoopbackPeer {
 public:
  /// Listens; throws std::runtime_error "<who> cannot listen: <why>".
  explicit LoopbackPeer(const std::string& who);
  /// Stops the serving thread (it must return once stopping() or the wake descriptor says so), then stops
  /// listening.
  ~LoopbackPeer();
  LoopbackPeer(const LoopbackPeer&) = delete;
  LoopbackPeer& operator=(const LoopbackPeer&) = delete;

  /// Starts the serving thread with `serve`.
  void start(std::function<void()> serve);

  int port() const { return port_; }
  /// The listening socket (a SOCKET on Windows).
  std::intptr_t listener() const { return listener_; }
  /// POSIX: a descriptor that becomes readable when the peer is to stop, to poll beside the sockets. Windows: -1;
  /// the serving thread polls with a short timeout and looks at stopping().
  int wakeFd() const { return wakeFds_[0]; }
  bool stopping() const { return stopping_.load(); }

 private:
  std::intptr_t listener_ = -1;
  int wakeFds_[2] = {-1, -1};
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};
