#pragma once
// A TCP relay on 127.0.0.1 that makes a loopback server look as if it were across a real link: every byte is
// delivered half the round-trip time after it was read, in each direction, and optionally no faster than a
// given rate. Put it in front of MariaDB or the TDS test server and connect the client to its port.

#include <atomic>
#include <cstdint>
#include <cstdio>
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
  /// The byte log: when set, every byte the relay carries, in either direction and of every connection, is
  /// appended to this file as it is read (created anew), so a test can see what crossed the link.
  std::string logPath;
  /// The half-open link: once a client sends bytes holding `silenceAt` (those bytes included), or the first bytes
  /// after those holding `silenceAfter` (which pass, with their answer), the relay forwards nothing more on any
  /// connection, in either direction, and tells neither side: no close, no reset; each side's sends are read and
  /// dropped. Empty: never. The bytes are matched as they are read (no compression or TLS on the link).
  std::string silenceAt;
  std::string silenceAfter;
};

/// Listens on 127.0.0.1 once constructed and relays until destroyed. Each accepted connection gets a
/// connection of its own to the target; when either side closes, the other side is closed after the data
/// in flight has been delivered. Throws std::runtime_error when it cannot listen or create the byte log.
class LinkRelay {
 public:
  explicit LinkRelay(LinkSettings settings);
  ~LinkRelay();
  LinkRelay(const LinkRelay&) = delete;
  LinkRelay& operator=(const LinkRelay&) = delete;

  /// The port clients connect to.
  int port() const { return port_; }
  /// Bytes carried so far from clients to the target and back, over all connections.
  uint64_t bytesUp() const { return bytesUp_; }
  uint64_t bytesDown() const { return bytesDown_; }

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
  std::mutex logMutex_;
  std::FILE* log_ = nullptr;
  std::atomic<bool> silent_{false};
  std::atomic<bool> silenceArmed_{false};  // silenceAfter was seen: the client's next bytes silence the link
  std::atomic<uint64_t> bytesUp_{0};
  std::atomic<uint64_t> bytesDown_{0};
};
