#pragma once
// A TCP relay on 127.0.0.1 that makes a loopback server look as if it were across a real link: every byte is
// delivered half the round-trip time after it was read, in each direction, and optionally no faster than a
// given rate. Put it in front of MariaDB or the TDS test server and connect the client to its port.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct LinkSettings {
  std::string targetHost = "127.0.0.1";  // where each accepted connection is relayed to
  int targetPort = 0;
  int listenPort = 0;      // 0 picks a free port
  double rttMs = 0;        // added round-trip time: half of it on the way there, half on the way back
  double bytesPerSec = 0;  // bandwidth of each direction; 0 for no limit
};

/// Listens on 127.0.0.1 once constructed and relays until destroyed. Each accepted connection gets a
/// connection of its own to the target; when either side closes, the other side is closed after the data
/// in flight has been delivered. Throws std::runtime_error when it cannot listen.
class LinkRelay {
 public:
  explicit LinkRelay(LinkSettings settings);
  ~LinkRelay();
  LinkRelay(const LinkRelay&) = delete;
  LinkRelay& operator=(const LinkRelay&) = delete;

  /// The port clients connect to.
  int port() const { return port_; }

 private:
  struct Pipe;
  void acceptLoop();
  void serve(int client);

  LinkSettings settings_;
  int listenFd_ = -1;
  int wakeFds_[2] = {-1, -1};
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptThread_;
  std::mutex mutex_;
  std::vector<std::thread> connections_;
  std::vector<int> sockets_;  // every open socket, shut down when the relay stops
};
