// The listening socket of tests/support/loopback_peer.h with Windows Sockets, for the Windows build of the tests.
#include <stdexcept>
#include <winsock2.h>

#include "support/loopback_peer.h"

// Port 0 in addr lets the system pick a free loopback port, which getsockname then reads back.
LoopbackPeer::LoopbackPeer(const std::string& who) {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof addr;
  if (s == INVALID_SOCKET || ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(s, 16) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
    // The chain stops at the first call that fails, and its error is read before closesocket could
    // replace it.
    const int error = WSAGetLastError();
    if (s != INVALID_SOCKET) ::closesocket(s);
    throw std::runtime_error(who + " cannot listen: Windows Sockets error " + std::to_string(error));
  }
  listener_ = static_cast<std::intptr_t>(s);
  port_ = ntohs(addr.sin_port);
}

LoopbackPeer::~LoopbackPeer() {
  // The serve loops check stopping() at least every 50 ms, so the join below returns soon after
  // this.
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  ::closesocket(static_cast<SOCKET>(listener_));
}

// Assigning to a thread_ that is still joinable calls std::terminate, so this may run only once.
void LoopbackPeer::start(std::function<void()> serve) { thread_ = std::thread(std::move(serve)); }
