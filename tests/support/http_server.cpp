/*
 * Serves HTTP on loopback from one thread. The constructor binds to a port the system picks and
 * starts run. run polls the socket every 20 ms, so the destructor's stop flag is seen, and serves
 * each connection fully before accepting the next. serve reads the head, parses it, records the
 * request and picks the reply. It does this under the mutex that put, remove and requests also
 * take, then writes the reply outside it. Replies match on the exact path string, so a query in
 * the target must be part of the put path.
 */
#include "http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "base/text_utils.h"

namespace {

// False when the peer is gone.
bool sendAll(int fd, const char* data, size_t length) {
  // send may take fewer bytes than asked, so it loops. MSG_NOSIGNAL turns a closed peer into an
  // error instead of SIGPIPE, which would end the test program.
  while (length > 0) {
    const ssize_t n = ::send(fd, data, length, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // Zero or any error other than an interrupted call means the peer is gone, or the 5 s send
    // timeout ran out.
    if (n <= 0) return false;
    data += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

const char* reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

// The path of a request target: an absolute "http://host/path" loses its scheme and host.
std::string pathOf(const std::string& target) {
  if (target.rfind("http://", 0) != 0) return target;
  const auto slash = target.find('/', 7);
  return slash == std::string::npos ? "/" : target.substr(slash);
}

}  // namespace

// Linear scan, so with repeated headers the first one wins.
std::string HttpRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers)
    if (sameTextNoCase(key, name)) return value;
  return {};
}

HttpServer::HttpServer() {
  // SOCK_CLOEXEC keeps programs the tests start from inheriting the listener.
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick; getsockname below reads the chosen port back into addr.
  addr.sin_port = 0;
  socklen_t length = sizeof addr;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 16) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
    // errno is saved because close may overwrite it.
    const int e = errno;
    ::close(listenFd_);
    throw std::runtime_error(std::string("listen: ") + std::strerror(e));
  }
  port_ = ntohs(addr.sin_port);
  // Started last, so the thread sees listenFd_ and port_ already set.
  thread_ = std::thread([this] { run(); });
}

HttpServer::~HttpServer() {
  // run sees the flag within one 20 ms poll, but a reply being served, including its delay, is
  // finished first. An endless body loop checks the flag between sends.
  stop_ = true;
  thread_.join();
  ::close(listenFd_);
}

std::string HttpServer::host() const { return "127.0.0.1:" + std::to_string(port_); }

// Keeps one entry per path, so a later put replaces the reply for that path.
void HttpServer::put(const std::string& path, HttpReply reply) {
  std::lock_guard lock(mutex_);
  for (auto& entry : replies_)
    if (entry.first == path) {
      entry.second = std::move(reply);
      return;
    }
  replies_.emplace_back(path, std::move(reply));
}

void HttpServer::remove(const std::string& path) {
  std::lock_guard lock(mutex_);
  std::erase_if(replies_, [&](const auto& entry) { return entry.first == path; });
}

std::vector<HttpRequest> HttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void HttpServer::run() {
  while (!stop_) {
    pollfd p{listenFd_, POLLIN, 0};
    // A timeout or error just loops back to recheck stop_.
    if (::poll(&p, 1, 20) <= 0) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // A client that never finishes its head makes recv fail after 2 s, so serve returns and the
    // server is free again.
    timeval timeout{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    const timeval sendTimeout{5, 0};  // a client that stops reading does not hold the server for good
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
    serve(fd);
    ::close(fd);
  }
}

void HttpServer::serve(int fd) {
  std::string head;
  char buffer[4096];
  // Reads until the blank line that ends the head. Body bytes that arrive with it are dropped. A
  // client that closes or times out gets no reply and is not recorded.
  while (head.find("\r\n\r\n") == std::string::npos) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    head.append(buffer, static_cast<size_t>(n));
  }
  // Cuts off the blank line and anything after it, so the last header has no trailing CR LF.
  head.resize(head.find("\r\n\r\n"));

  HttpRequest request;
  size_t lineStart = 0;
  bool first = true;
  // `<=` lets the final line, which has no CR LF, be parsed. After it lineStart passes the end and
  // the loop stops.
  while (lineStart <= head.size()) {
    size_t lineEnd = head.find("\r\n", lineStart);
    if (lineEnd == std::string::npos) lineEnd = head.size();
    const std::string line = head.substr(lineStart, lineEnd - lineStart);
    if (first) {
      // Example: "GET /x HTTP/1.1" gives sp1 = 3 and sp2 = 6, so method "GET" and target substr(4,
      // 2) = "/x".
      const auto sp1 = line.find(' ');
      const auto sp2 = line.find(' ', sp1 + 1);
      request.method = line.substr(0, sp1);
      request.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
      first = false;
    } else if (const auto colon = line.find(':'); colon != std::string::npos) {
      size_t valueStart = line.find_first_not_of(' ', colon + 1);
      request.headers.emplace_back(line.substr(0, colon),
                                   valueStart == std::string::npos ? "" : line.substr(valueStart));
    }
    lineStart = lineEnd + 2;
  }

  // The default when no put path matches.
  HttpReply reply{404, "<html><body>404 Not Found</body></html>"};
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    for (const auto& entry : replies_)
      if (entry.first == pathOf(request.target)) reply = entry.second;
  }

  // Sleeps outside the lock, so put and requests are not held up during a delay.
  if (reply.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
  // An endless reply announces no length, so the client reads until the connection closes.
  const std::string length = reply.endless ? "" : "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
  const std::string header = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) +
                             "\r\nContent-Type: application/octet-stream\r\n" + length + "Connection: close\r\n" +
                             (reply.extraHeaders.empty() ? "" : reply.extraHeaders + "\r\n") + "\r\n";
  sendAll(fd, header.data(), header.size());
  if (reply.endless) {
    // Resends the body until a send fails (client gone or send timeout) or the server stops. The
    // empty check keeps an empty body from spinning; then only the head is sent.
    while (!stop_ && !reply.body.empty() && sendAll(fd, reply.body.data(), reply.body.size())) {
    }
    return;
  }
  // Example: a body of 1000 bytes with cutAfter 10 announces Content-Length 1000 but sends 10
  // bytes, then closes.
  const size_t bodyLength =
      reply.cutAfter >= 0 ? std::min(reply.body.size(), static_cast<size_t>(reply.cutAfter)) : reply.body.size();
  // HEAD gets the head, with the full length, but no body.
  if (request.method != "HEAD") sendAll(fd, reply.body.data(), bodyLength);
  // Close in order: no more data from here, then wait for the client to hang up.
  ::shutdown(fd, SHUT_WR);
  // Drains until the client closes or the 2 s receive timeout. Closing with unread data could
  // reset the connection and lose the reply on the client side.
  while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
  }
}
