/*
 * Owns a loopback listening socket on a port the system picks, a pipe for waking the serving
 * thread, and that thread. The constructor only listens; start launches the serve function. The
 * destructor raises stopping_, writes one byte to the pipe so a thread blocked polling wakeFd()
 * wakes, joins it, and then closes every descriptor.
 */
#include "support/loopback_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

LoopbackPeer::LoopbackPeer(const std::string& who) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof addr;
  // Any failed step ends here, and errno is saved before close can change it. A failure at pipe2
  // closes the socket here too, since the members are not yet set.
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0 || ::pipe2(wakeFds_, O_CLOEXEC) != 0) {
    const std::string error = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    throw std::runtime_error(who + " cannot listen: " + error);
  }
  listener_ = fd;
  port_ = ntohs(addr.sin_port);
}

LoopbackPeer::~LoopbackPeer() {
  // The flag is set before the wake byte, so a woken thread finds stopping() true.
  stopping_ = true;
  // No thread exists when start was never called, as for closedPort; then there is nothing to wake
  // or join.
  if (thread_.joinable()) {
    const char stop = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(wakeFds_[1], &stop, 1);
    thread_.join();
  }
  ::close(wakeFds_[0]);
  ::close(wakeFds_[1]);
  ::close(static_cast<int>(listener_));
}

void LoopbackPeer::start(std::function<void()> serve) { thread_ = std::thread(std::move(serve)); }
