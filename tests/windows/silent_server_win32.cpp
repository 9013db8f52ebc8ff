// The silent peer of tests/support/silent_server.h with Windows Sockets, for the Windows build of the tests.
#include <vector>
#include <winsock2.h>

#include "support/silent_server.h"

SilentServer::SilentServer() {
  peer_.start([this] { run(); });
}

void SilentServer::run() {
  // WSAPoll has no descriptor to wake it: it returns every 50 ms to look at the stop request.
  std::vector<WSAPOLLFD> fds = {{static_cast<SOCKET>(peer_.listener()), POLLRDNORM, 0}};
  while (!peer_.stopping()) {
    if (WSAPoll(fds.data(), static_cast<ULONG>(fds.size()), 50) <= 0) continue;
    if (fds[0].revents & POLLRDNORM) {
      const SOCKET client = ::accept(fds[0].fd, nullptr, nullptr);
      if (client != INVALID_SOCKET) {
        fds.push_back({client, POLLRDNORM, 0});
        ++accepted_;
      }
    }
    for (size_t i = 1; i < fds.size(); ++i) {
      if (fds[i].fd == INVALID_SOCKET || !fds[i].revents) continue;
      char buf[4096];
      const int got = ::recv(fds[i].fd, buf, sizeof buf, 0);
      if (got <= 0) {  // the client went away
        ::closesocket(fds[i].fd);
        fds[i].fd = INVALID_SOCKET;  // a negative descriptor is skipped by WSAPoll
      }
    }
  }
  for (size_t i = 1; i < fds.size(); ++i)
    if (fds[i].fd != INVALID_SOCKET) ::closesocket(fds[i].fd);
}
