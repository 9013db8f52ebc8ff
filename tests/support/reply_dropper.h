#pragma once
// A relay on 127.0.0.1 in front of a loopback server that loses one answer: it passes bytes both ways until a
// client sends bytes holding a marker, passes those on, then drops the server's answer to them and closes the
// client's connection, as a link that fails after the request arrived and was carried out. Or it cuts the
// connection at the marker instead, before the bytes holding it reach the server, as a link that fails before
// the request arrived.

#include <atomic>
#include <string>

#include "support/loopback_peer.h"

class ReplyDropper {
 public:
  /// Where the link fails: after the marked request reached the server (its answer lost), or before.
  enum class Cut { Answer, Request };

  /// Relays each accepted connection to 127.0.0.1:`targetPort`; `marker` is a byte string of a request (for a
  /// TDS batch, UTF-16LE text). Throws std::runtime_error when it cannot listen.
  ReplyDropper(int targetPort, std::string marker, Cut cut = Cut::Answer);
  ~ReplyDropper() = default;
  ReplyDropper(const ReplyDropper&) = delete;
  ReplyDropper& operator=(const ReplyDropper&) = delete;

  int port() const { return peer_.port(); }
  /// Whether an answer was dropped (Cut::Request: whether the connection was cut at the marker).
  bool dropped() const { return dropped_.load(); }

 private:
  void run();

  int targetPort_;
  std::string marker_;
  Cut cut_;
  std::atomic<bool> dropped_{false};
  LoopbackPeer peer_{"reply dropper"};  // last: its thread stops before the rest goes
};

/// `text` (ASCII) as UTF-16LE bytes, the way a TDS batch carries it.
inline std::string utf16le(const std::string& text) {
  std::string bytes;
  for (char c : text) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}
