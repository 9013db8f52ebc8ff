#include "support/reply_dropper.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

ReplyDropper::ReplyDropper(int targetPort, std::string marker, Cut cut)
    : targetPort_(targetPort), marker_(std::move(marker)), cut_(cut) {
  peer_.start([this] { run(); });
}

namespace {

// One relayed connection: the client's socket, the server's, what the client sent lately (to find the marker
// across reads) and whether the next answer is to be dropped.
struct Pair {
  int client = -1, server = -1;
  std::string recent;
  bool armed = false;
};

bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    size -= static_cast<size_t>(put);
  }
  return true;
}

void closePair(Pair& p) {
  if (p.client >= 0) ::close(p.client);
  if (p.server >= 0) ::close(p.server);
  p.client = p.server = -1;
}

}  // namespace

void ReplyDropper::run() {
  const int listener = static_cast<int>(peer_.listener());
  std::vector<Pair> pairs;
  for (;;) {
    // fds holds the wake descriptor, the listener, then for pair i its client at 2 + 2i and its
    // server at 3 + 2i; it is rebuilt every round because pairs come and go.
    std::vector<pollfd> fds = {{peer_.wakeFd(), POLLIN, 0}, {listener, POLLIN, 0}};
    for (const Pair& p : pairs) {
      fds.push_back({p.client, POLLIN, 0});
      fds.push_back({p.server, POLLIN, 0});
    }
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents) break;
    // Only the pairs polled this round: one accepted below has no entries in fds yet.
    const size_t polled = pairs.size();
    if (fds[1].revents & POLLIN) {
      Pair p;
      p.client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      p.server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      addr.sin_port = htons(static_cast<uint16_t>(targetPort_));
      // A pair is kept only when the accept, the new socket and a blocking connect to the target
      // all succeed; otherwise whatever opened is closed, ending the client's connection.
      if (p.client >= 0 && p.server >= 0 && ::connect(p.server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
        pairs.push_back(p);
      else
        closePair(p);
    }
    for (size_t i = 0; i < polled; ++i) {
      Pair& p = pairs[i];
      char buf[65536];
      if (fds[2 + 2 * i].revents) {  // the client sent
        const ssize_t got = ::read(p.client, buf, sizeof buf);
        if (got <= 0) {
          closePair(p);
          continue;
        }
        p.recent.append(buf, static_cast<size_t>(got));
        // recent keeps the last marker_.size() bytes after each check, so a marker split over two
        // reads is still found: with marker "ABCD", the reads "xxAB" and "CDyy" join to
        // "xxABCDyy", which holds it.
        const bool marked = p.recent.find(marker_) != std::string::npos;
        if (p.recent.size() > marker_.size()) p.recent.erase(0, p.recent.size() - marker_.size());
        if (marked && cut_ == Cut::Request) {
          dropped_ = true;
          closePair(p);
          continue;
        }
        if (!writeAll(p.server, buf, static_cast<size_t>(got))) {
          closePair(p);
          continue;
        }
        if (marked) p.armed = true;
      }
      if (fds[3 + 2 * i].revents) {  // the server answered
        const ssize_t got = ::read(p.server, buf, sizeof buf);
        // An armed pair's answer is read but never written on, and the pair is closed; closed
        // pairs keep client -1 and are erased after the round.
        if (got <= 0 || p.armed || !writeAll(p.client, buf, static_cast<size_t>(got))) {
          if (got > 0 && p.armed) dropped_ = true;
          closePair(p);
        }
      }
    }
    std::erase_if(pairs, [](const Pair& p) { return p.client < 0; });
  }
  for (Pair& p : pairs) closePair(p);
}
