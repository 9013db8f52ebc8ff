// The relay of tests/support/reply_dropper.h with Windows Sockets, for the Windows build of the tests.
#include <vector>
#include <winsock2.h>

#include "support/reply_dropper.h"

namespace {

// One relayed connection: the client's socket, the server's, what the client sent lately (to find the marker
// across reads) and whether the next answer is to be dropped.
struct Pair {
  SOCKET client = INVALID_SOCKET, server = INVALID_SOCKET;
  std::string recent;
  bool armed = false;
};

bool sendAll(SOCKET s, const char* data, int size) {
  while (size > 0) {
    const int put = ::send(s, data, size, 0);
    if (put <= 0) return false;
    data += put;
    size -= put;
  }
  return true;
}

void closePair(Pair& p) {
  if (p.client != INVALID_SOCKET) ::closesocket(p.client);
  if (p.server != INVALID_SOCKET) ::closesocket(p.server);
  p.client = p.server = INVALID_SOCKET;
}

}  // namespace

ReplyDropper::ReplyDropper(int targetPort, std::string marker, Cut cut)
    : targetPort_(targetPort), marker_(std::move(marker)), cut_(cut) {
  peer_.start([this] { run(); });
}

void ReplyDropper::run() {
  const SOCKET listener = static_cast<SOCKET>(peer_.listener());
  std::vector<Pair> pairs;
  // WSAPoll has no descriptor to wake it: it returns every 50 ms to look at the stop request.
  while (!peer_.stopping()) {
    std::vector<WSAPOLLFD> fds = {{listener, POLLRDNORM, 0}};
    for (const Pair& p : pairs) {
      fds.push_back({p.client, POLLRDNORM, 0});
      fds.push_back({p.server, POLLRDNORM, 0});
    }
    if (WSAPoll(fds.data(), static_cast<ULONG>(fds.size()), 50) <= 0) continue;
    // Only the pairs polled this round: one accepted below has no entries in fds yet.
    const size_t polled = pairs.size();
    if (fds[0].revents & POLLRDNORM) {
      Pair p;
      p.client = ::accept(listener, nullptr, nullptr);
      p.server = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      addr.sin_port = htons(static_cast<u_short>(targetPort_));
      if (p.client != INVALID_SOCKET && p.server != INVALID_SOCKET &&
          ::connect(p.server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
        pairs.push_back(p);
      else
        closePair(p);
    }
    for (size_t i = 0; i < polled; ++i) {
      Pair& p = pairs[i];
      char buf[65536];
      if (fds[1 + 2 * i].revents) {  // the client sent
        const int got = ::recv(p.client, buf, sizeof buf, 0);
        if (got <= 0) {
          closePair(p);
          continue;
        }
        p.recent.append(buf, static_cast<size_t>(got));
        const bool marked = p.recent.find(marker_) != std::string::npos;
        if (p.recent.size() > marker_.size()) p.recent.erase(0, p.recent.size() - marker_.size());
        if (marked && cut_ == Cut::Request) {
          dropped_ = true;
          closePair(p);
          continue;
        }
        if (!sendAll(p.server, buf, got)) {
          closePair(p);
          continue;
        }
        if (marked) p.armed = true;
      }
      if (fds[2 + 2 * i].revents) {  // the server answered
        const int got = ::recv(p.server, buf, sizeof buf, 0);
        if (got <= 0 || p.armed || !sendAll(p.client, buf, got)) {
          if (got > 0 && p.armed) dropped_ = true;
          closePair(p);
        }
      }
    }
    std::erase_if(pairs, [](const Pair& p) { return p.client == INVALID_SOCKET; });
  }
  for (Pair& p : pairs) closePair(p);
}
