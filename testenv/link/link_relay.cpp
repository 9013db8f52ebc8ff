/*
 * Relays each accepted loopback connection to the target through two Pipes, one per direction. In
 * each Pipe a reader thread stamps every chunk with a due time, and a writer thread sleeps until
 * that time before sending. The due time is half the round trip, plus, when a rate is set, the
 * time a serialized link needs for the bytes queued before it. The readers match the client's
 * bytes against the silencing markers and set flags shared by every connection, which make all
 * pipes drop data without closing. The destructor wakes the accept loop through a pipe, shuts down
 * every recorded socket and joins every connection thread.
 */
#include "link_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <string_view>

namespace {

using Clock = std::chrono::steady_clock;

// Bytes one direction holds before it stops reading, as a full window would stop the sender.
constexpr size_t inFlightLimit = 4 << 20;

// Disables Nagle batching so small writes leave at once and only the simulated delay is added.
void noDelay(int fd) {
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Returns a connected socket or -1; the host must be a numeric IPv4 address, since inet_pton
// parses no names.
int connectTo(const std::string& host, int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1 ||
      connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  noDelay(fd);
  return fd;
}

}  // namespace

// One direction of one connection: what was read from `from`, each chunk with the time it may reach `to`.
struct LinkRelay::Pipe {
  struct Chunk {
    Clock::time_point due;
    std::string bytes;   // empty: the sender closed its side
    bool quiet = false;  // an end on a silent link: the writer stops without passing the close on
  };

  int from = -1;
  int to = -1;
  Clock::duration delay{};
  double bytesPerSec = 0;
  std::atomic<uint64_t>* carried = nullptr;
  // The client's side: its bytes are matched against the silencing markers.
  bool fromClient = false;
  const LinkSettings* settings = nullptr;
  std::atomic<bool>* silent = nullptr;
  std::atomic<bool>* silenceArmed = nullptr;
  std::mutex* logMutex = nullptr;
  std::FILE* log = nullptr;

  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Chunk> chunks;
  // Bytes in chunks the writer has not yet taken; the end chunk adds nothing.
  size_t queued = 0;
  bool writerFailed = false;
  Clock::time_point linkFree{};  // when the bandwidth-limited link has sent what it holds

  // Loops until the sender closes or fails, the writer fails, or the link goes silent; a recv
  // result of 0 or below queues an empty chunk that carries the close to the writer.
  void read() {
    std::string buffer(64 * 1024, '\0');
    for (;;) {
      const ssize_t n = recv(from, buffer.data(), buffer.size(), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0 && fromClient && !*silent) {
        const std::string_view bytes(buffer.data(), static_cast<size_t>(n));
        // silenceAt silences at once, so the matching chunk itself is dropped; silenceAfter only
        // arms, and armed is relay-wide, so the next bytes any client sends silence every
        // connection.
        if (*silenceArmed ||
            (!settings->silenceAt.empty() && bytes.find(settings->silenceAt) != std::string_view::npos))
          *silent = true;
        else if (!settings->silenceAfter.empty() && bytes.find(settings->silenceAfter) != std::string_view::npos)
          *silenceArmed = true;
      }
      // A silent reader keeps reading and dropping until recv returns 0 or an error, then queues a
      // quiet end so its writer returns.
      if (*silent) {
        // A silent link drops what it reads; at the sender's end the writer stops without a word.
        if (n > 0) continue;
        std::lock_guard lock(mutex);
        Chunk end;
        end.quiet = true;
        chunks.push_back(std::move(end));
        changed.notify_all();
        return;
      }
      if (n > 0) {
        *carried += static_cast<uint64_t>(n);
        if (log) {
          std::lock_guard logLock(*logMutex);
          std::fwrite(buffer.data(), 1, static_cast<size_t>(n), log);
          std::fflush(log);
        }
      }
      std::unique_lock lock(mutex);
      Chunk chunk;
      const Clock::time_point now = Clock::now();
      Clock::time_point sent = now;
      // With 1000 bytes/s, a 500-byte read at t on an idle link sets linkFree to t+0.5 s; a second
      // 500-byte read just after starts at linkFree and ends at t+1 s, and the delay is added to
      // each.
      if (n > 0 && bytesPerSec > 0) {
        const auto start = std::max(now, linkFree);
        linkFree = start + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(static_cast<double>(n) / bytesPerSec));
        sent = linkFree;
      }
      chunk.due = sent + delay;
      if (n > 0) chunk.bytes.assign(buffer.data(), static_cast<size_t>(n));
      queued += chunk.bytes.size();
      chunks.push_back(std::move(chunk));
      changed.notify_all();
      if (n <= 0) return;
      // With 4 MiB queued the reader stops reading, so kernel buffers fill and the sender slows; a
      // failed writer releases the wait so the reader returns.
      changed.wait(lock, [&] { return queued < inFlightLimit || writerFailed; });
      if (writerFailed) return;
    }
  }

  // The queue is FIFO and the writer waits on the front's due time, so a chunk never overtakes an
  // earlier one even when its own due time is earlier.
  void write() {
    for (;;) {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return !chunks.empty(); });
      const Clock::time_point due = chunks.front().due;
      lock.unlock();
      // Sleeps without the lock so the reader can keep queuing meanwhile.
      std::this_thread::sleep_until(due);
      lock.lock();
      Chunk chunk = std::move(chunks.front());
      chunks.pop_front();
      queued -= chunk.bytes.size();
      changed.notify_all();
      lock.unlock();
      if (chunk.quiet) return;
      if (*silent) continue;  // not delivered: the link went silent while it was on the way
      if (chunk.bytes.empty()) {
        // An empty chunk is the sender's close; a half-close passes it on while the other
        // direction may still carry data.
        shutdown(to, SHUT_WR);
        return;
      }
      size_t done = 0;
      while (done < chunk.bytes.size()) {
        // MSG_NOSIGNAL makes a closed receiver return an error instead of raising SIGPIPE.
        const ssize_t n = send(to, chunk.bytes.data() + done, chunk.bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          // The receiver is gone: end both sides so the reader and the other direction stop too.
          shutdown(to, SHUT_RDWR);
          shutdown(from, SHUT_RDWR);
          lock.lock();
          writerFailed = true;
          changed.notify_all();
          return;
        }
        done += static_cast<size_t>(n);
      }
    }
  }
};

// Opens the log, binds the loopback listener and creates the wake pipe, reads the port back so a
// listenPort of 0 yields the chosen one, then starts accepting; on failure it closes what it
// opened and throws.
LinkRelay::LinkRelay(LinkSettings settings) : settings_(std::move(settings)) {
  if (!settings_.logPath.empty() && !(log_ = std::fopen(settings_.logPath.c_str(), "wb")))
    throw std::runtime_error("link relay: cannot create " + settings_.logPath + ": " + std::strerror(errno));
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) throw std::runtime_error("link relay: socket: " + std::string(std::strerror(errno)));
  const int on = 1;
  // Lets a fixed port be bound again while old connections linger in TIME_WAIT.
  setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(settings_.listenPort));
  if (bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listenFd_, 64) != 0 ||
      pipe(wakeFds_) != 0) {
    const std::string problem = std::strerror(errno);
    close(listenFd_);
    if (log_) std::fclose(log_);
    throw std::runtime_error("link relay: cannot listen on 127.0.0.1:" + std::to_string(settings_.listenPort) + ": " +
                             problem);
  }
  socklen_t len = sizeof addr;
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  acceptThread_ = std::thread([this] { acceptLoop(); });
}

// The accept thread is joined first so no connection is added afterwards; shutting each socket
// makes blocked recv calls return, so every serve ends and can be joined.
LinkRelay::~LinkRelay() {
  stopping_ = true;
  const char b = 1;
  (void)!::write(wakeFds_[1], &b, 1);
  acceptThread_.join();
  std::vector<std::thread> connections;
  {
    std::lock_guard lock(mutex_);
    for (const int fd : sockets_) shutdown(fd, SHUT_RDWR);
    connections.swap(connections_);
  }
  for (std::thread& t : connections) t.join();
  close(listenFd_);
  close(wakeFds_[0]);
  close(wakeFds_[1]);
  if (log_) std::fclose(log_);
}

void LinkRelay::acceptLoop() {
  for (;;) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (stopping_ || (fds[1].revents & POLLIN)) return;
    const int client = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    noDelay(client);
    std::lock_guard lock(mutex_);
    sockets_.push_back(client);
    connections_.emplace_back([this, client] { serve(client); });
  }
}

// The pipes live on this thread's stack, so all three helper threads are joined before they go.
void LinkRelay::serve(int client) {
  const int server = connectTo(settings_.targetHost, settings_.targetPort);
  if (server < 0) {
    shutdown(client, SHUT_RDWR);
  } else {
    {
      std::lock_guard lock(mutex_);
      sockets_.push_back(server);
      // A socket added after the destructor's shutdown pass is never shut down by it, so it is
      // shut here.
      if (stopping_) shutdown(server, SHUT_RDWR);
    }
    // For example, rttMs 80 delays each direction by 40 ms.
    const auto halfRtt =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(settings_.rttMs / 2));
    Pipe up, down;
    up.from = client;
    up.to = server;
    down.from = server;
    down.to = client;
    up.carried = &bytesUp_;
    down.carried = &bytesDown_;
    up.fromClient = true;
    for (Pipe* p : {&up, &down}) {
      p->settings = &settings_;
      p->silent = &silent_;
      p->silenceArmed = &silenceArmed_;
      p->delay = halfRtt;
      p->bytesPerSec = settings_.bytesPerSec;
      p->logMutex = &logMutex_;
      p->log = log_;
    }
    std::thread upWriter([&] { up.write(); });
    std::thread downWriter([&] { down.write(); });
    std::thread downReader([&] { down.read(); });
    up.read();
    downReader.join();
    upWriter.join();
    downWriter.join();
  }
  std::lock_guard lock(mutex_);
  // server is -1 when the target was unreachable, and only client is closed.
  for (const int fd : {client, server}) {
    if (fd < 0) continue;
    sockets_.erase(std::remove(sockets_.begin(), sockets_.end(), fd), sockets_.end());
    close(fd);
  }
}
