/*
 * Accepts connections on the LoopbackPeer thread, then reads and discards whatever each sends,
 * never writing back. One poll set holds the wake descriptor, the listener and every accepted
 * socket. A socket whose peer closed or failed is closed and left in the set as -1, which poll
 * ignores. Any wake event ends the loop, and what is still open is closed.
 */
#include "support/silent_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

SilentServer::SilentServer() {
  peer_.start([this] { run(); });
}

void SilentServer::run() {
  const int listener = static_cast<int>(peer_.listener());
  std::vector<pollfd> fds = {{peer_.wakeFd(), POLLIN, 0}, {listener, POLLIN, 0}};
  for (;;) {
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents) break;
    if (fds[1].revents & POLLIN) {
      const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        fds.push_back({fd, POLLIN, 0});
        ++accepted_;
      }
    }
    for (size_t i = 2; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      char buf[4096];
      const ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
      if (got == 0 || (got < 0 && errno != EINTR)) {  // the client went away
        ::close(fds[i].fd);
        fds[i].fd = -1;  // poll skips it from now on
      }
    }
  }
  for (size_t i = 2; i < fds.size(); ++i)
    if (fds[i].fd >= 0) ::close(fds[i].fd);
}
