// The silent peer of tests/support/silent_server.h with Windows Sockets, for the Windows build of the tests.
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <vector>
#include <winsock2.h>

#include "support/silent_server.h"

namespace {
// The stop request lives in the first of the two wake descriptors, which this build needs for nothing else.
std::atomic_ref<int> stopRequest(int& flag) { return std::atomic_ref<int>(flag); }
}  // namespace

SilentServer::SilentServer() {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof addr;
  if (listener == INVALID_SOCKET || ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener, 16) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
    const int error = WSAGetLastError();
    if (listener != INVALID_SOCKET) ::closesocket(listener);
    throw std::runtime_error("silent server cannot listen: Windows Sockets error " + std::to_string(error));
  }
  listenFd_ = static_cast<int>(listener);
  wakeFds_[0] = 0;
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { run(); });
}

SilentServer::~SilentServer() {
  stopRequest(wakeFds_[0]).store(1);
  thread_.join();
  ::closesocket(static_cast<SOCKET>(listenFd_));
}

bool SilentServer::waitForConnection(int timeoutMs) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (accepted() == 0) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void SilentServer::run() {
  std::vector<WSAPOLLFD> fds = {{static_cast<SOCKET>(listenFd_), POLLRDNORM, 0}};
  while (stopRequest(wakeFds_[0]).load() == 0) {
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
