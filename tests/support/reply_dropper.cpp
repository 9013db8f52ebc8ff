#include "support/reply_dropper.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

std::string utf16le(const std::string& text) {
  std::string bytes;
  for (char c : text) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

ReplyDropper::ReplyDropper(int targetPort, std::string marker) : targetPort_(targetPort), marker_(std::move(marker)) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof addr;
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listenFd_, 16) != 0 || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &length) != 0 ||
      ::pipe2(wakeFds_, O_CLOEXEC) != 0) {
    const std::string error = std::strerror(errno);
    if (listenFd_ >= 0) ::close(listenFd_);
    throw std::runtime_error("reply dropper cannot listen: " + error);
  }
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { run(); });
}

ReplyDropper::~ReplyDropper() {
  const char stop = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(wakeFds_[1], &stop, 1);
  thread_.join();
  ::close(wakeFds_[0]);
  ::close(wakeFds_[1]);
  ::close(listenFd_);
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
  std::vector<Pair> pairs;
  for (;;) {
    std::vector<pollfd> fds = {{wakeFds_[0], POLLIN, 0}, {listenFd_, POLLIN, 0}};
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
      p.client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      p.server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      addr.sin_port = htons(static_cast<uint16_t>(targetPort_));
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
        if (got <= 0 || !writeAll(p.server, buf, static_cast<size_t>(got))) {
          closePair(p);
          continue;
        }
        p.recent.append(buf, static_cast<size_t>(got));
        if (p.recent.find(marker_) != std::string::npos) p.armed = true;
        if (p.recent.size() > marker_.size()) p.recent.erase(0, p.recent.size() - marker_.size());
      }
      if (fds[3 + 2 * i].revents) {  // the server answered
        const ssize_t got = ::read(p.server, buf, sizeof buf);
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
