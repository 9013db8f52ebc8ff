#pragma once
// The link simulator for the Windows tests: the Linux build's link-sim started under Wine as a Unix process, with
// the interface of testenv/link/link_relay.h that the shared tests use.

#include <string>

struct LinkSettings {
  std::string targetHost = "127.0.0.1";  // where each accepted connection is relayed to
  int targetPort = 0;
  int listenPort = 0;      // 0 picks a free port
  double rttMs = 0;        // added round-trip time: half of it on the way there, half on the way back
  double bytesPerSec = 0;  // bandwidth of each direction; 0 for no limit
  /// The byte log (a Windows path): every byte the relay carries, both directions, as it is read.
  std::string logPath;
  /// The half-open link at the client's bytes holding `silenceAt`, or right after those holding `silenceAfter`
  /// (testenv/link/link_relay.h).
  std::string silenceAt;
  std::string silenceAfter;
};

/// Listens on 127.0.0.1 once constructed and relays until destroyed. Throws std::runtime_error when link-sim
/// does not start.
class LinkRelay {
 public:
  explicit LinkRelay(LinkSettings settings);
  ~LinkRelay();
  LinkRelay(const LinkRelay&) = delete;
  LinkRelay& operator=(const LinkRelay&) = delete;

  /// The port clients connect to.
  int port() const { return port_; }

 private:
  void stop();

  std::string dir_;  // the relay's own folder, on drive Z:
  int port_ = 0;
  long long pid_ = -1;
};
