/*
 * Serves one TDS client over a socket, from PRELOGIN to the last batch. Wire handles the framing:
 * it rebuilds client messages from packets with 8-byte headers, runs a TLS handshake carried
 * inside PRELOGIN packets, and gathers reply bytes in `out`, which flushFull() and finish() split
 * into packets of packetSize. Connection drives the protocol: it answers PRELOGIN, may start TLS,
 * checks LOGIN7 and settles the version, then loops over SQL batches run by Session, turning each
 * statement's result into tokens. Each statement's DONE is held back (pendingDone_) until it is
 * known whether more follows, so DoneMore is set correctly. An attention from the client is polled
 * between statements and rows and unwinds as Cancelled into a DONE with the attention bit.
 */
#include "tds_connection.h"

#include <openssl/err.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "text_codec.h"

// An empty path leaves file_ null, so write() does nothing; "ab" appends the batch bytes
// unchanged.
BatchLog::BatchLog(const std::string& path) {
  if (path.empty()) return;
  file_ = std::fopen(path.c_str(), "ab");
  if (!file_) throw std::runtime_error("cannot open log " + path);
}

BatchLog::~BatchLog() {
  if (file_) std::fclose(file_);
}

// The counter is incremented under the same lock as the write, so batch numbers are unique across
// connections and appear in file order; the fflush after each batch keeps the log whole if the
// process dies.
void BatchLog::write(int connection, const std::string& batch) {
  if (!file_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  std::fprintf(file_, "=== batch %ld conn %d bytes %zu ===\n", ++counter_, connection, batch.size());
  std::fwrite(batch.data(), 1, batch.size(), file_);
  std::fputc('\n', file_);
  std::fflush(file_);
}

namespace {

// The type byte that opens every packet header.
enum PacketType : uint8_t {
  SqlBatch = 1,
  Rpc = 3,
  Reply = 4,
  Attention = 6,
  TransactionManager = 14,
  Login7 = 16,
  PreLogin = 18
};
// DONE status bits: DoneMore says another token stream follows, DoneCount that the row count is
// valid, DoneAttn acknowledges an attention.
enum DoneStatus : uint16_t { DoneFinal = 0, DoneMore = 0x1, DoneError = 0x2, DoneCount = 0x10, DoneAttn = 0x20 };

// Czech_CI_AS: LCID 0x0405, ignore case, kana and width; sort id 0. FreeTDS reads it as Windows-1250.
const uint8_t kCollation[5] = {0x05, 0x04, 0xD0, 0x00, 0x00};

// Thrown when the socket fails or the client closes; serveConnection ends the connection quietly
// on it.
struct Disconnected {};
// Thrown from statement callbacks when an attention arrives; it unwinds Session::execute back into
// batch().
struct Cancelled {};

// One reassembled client message: the type of its first packet and all payloads joined, headers
// stripped.
struct ClientMessage {
  uint8_t type = 0;
  std::string data;
};

// Owns the socket and optional TLS state, reads client messages and splits gathered reply bytes
// into numbered packets.
class Wire {
 public:
  Wire(int fd, int spid) : fd_(fd), spid_(spid) {}

  ~Wire() { endTls(); }

  // Loops until exactly n bytes are in; false on end of stream or error, retrying only a recv
  // interrupted by EINTR.
  bool readExact(uint8_t* buf, size_t n) {
    size_t got = 0;
    while (got < n) {
      if (tlsOn_) {
        int r = SSL_read(ssl_, buf + got, int(n - got));
        if (r <= 0) return false;
        got += size_t(r);
        continue;
      }
      ssize_t r = ::recv(fd_, buf + got, n - got, 0);
      if (r <= 0) {
        if (r < 0 && errno == EINTR) continue;
        return false;
      }
      got += size_t(r);
    }
    return true;
  }

  /// Reads one client message (all packets up to end of message); throws Disconnected.
  ClientMessage read() {
    ClientMessage m;
    while (true) {
      uint8_t h[8];
      if (!readExact(h, 8)) throw Disconnected();
      // Header bytes 2–3 hold the big-endian packet length including the header, e.g. 0x10 0x00 →
      // 4096, of which 4088 are payload.
      size_t len = (size_t(h[2]) << 8) | h[3];
      if (len < 8) throw Disconnected();
      std::string payload(len - 8, '\0');
      if (!readExact(reinterpret_cast<uint8_t*>(payload.data()), payload.size())) throw Disconnected();
      // The message type comes from the first packet that adds data, so a message restarted after
      // a discard takes its new type.
      if (m.data.empty()) m.type = h[0];
      m.data += payload;
      // Status bit 0x02 drops everything gathered and reads on; bit 0x01 marks the message's last
      // packet.
      if (h[1] & 0x02) {  // the client gave up this message
        m.data.clear();
        continue;
      }
      if (h[1] & 0x01) return m;
    }
  }

  /// True when the client has sent an attention packet (consumed then).
  bool attentionPending() {
    // Peeks only when data is waiting, so it never blocks; a waiting packet of another type stays
    // for the next read().
    if (!readable()) return false;
    uint8_t h[8];
    ssize_t n = tlsOn_ ? SSL_peek(ssl_, h, 8) : ::recv(fd_, h, 8, MSG_PEEK);
    if (n < 8 || h[0] != Attention) return false;
    // Consumes the whole attention message so it is not seen again.
    read();
    return true;
  }

  /// True when the client has closed its end of the connection.
  bool clientGone() {
    pollfd p{fd_, POLLIN, 0};
    // Bytes already decrypted inside SSL mean the client is still sending.
    if (tlsOn_ && SSL_pending(ssl_) > 0) return false;
    if (poll(&p, 1, 0) <= 0) return false;
    uint8_t h[1];
    if (tlsOn_) return SSL_peek(ssl_, h, 1) <= 0;
    // A peek returning 0 is an orderly shutdown by the client.
    return ::recv(fd_, h, 1, MSG_PEEK) == 0 || (p.revents & (POLLHUP | POLLERR));
  }

  /// The TLS handshake as TDS 7.x carries it: each flight in PRELOGIN packets. Afterwards every byte goes
  /// through TLS until endTls(). False when the handshake fails.
  bool startTls(SSL_CTX* ctx) {
    // Memory BIOs, because the handshake records travel inside PRELOGIN packets: OpenSSL writes
    // into `out`, and `in` is fed with what read() gets from the client.
    ssl_ = SSL_new(ctx);
    if (!ssl_) return false;
    BIO* in = BIO_new(BIO_s_mem());
    BIO* out = BIO_new(BIO_s_mem());
    SSL_set_bio(ssl_, in, out);
    SSL_set_accept_state(ssl_);
    while (true) {
      const int r = SSL_do_handshake(ssl_);
      char* pending = nullptr;
      const long n = BIO_get_mem_data(out, &pending);
      if (n > 0) {
        // Each flight of server handshake bytes goes out as one PRELOGIN message; the reset
        // empties the BIO for the next flight.
        sendMessage(PreLoginPacket, pending, size_t(n));
        (void)BIO_reset(out);
      }
      if (r == 1) break;
      // Only WANT_READ means more client data is needed; any other state fails the handshake, and
      // the OpenSSL error queue of this thread is cleared.
      if (SSL_get_error(ssl_, r) != SSL_ERROR_WANT_READ) {
        ERR_clear_error();
        return false;
      }
      ClientMessage m = read();
      if (m.type != PreLoginPacket) return false;
      BIO_write(in, m.data.data(), int(m.data.size()));
    }
    // Once the handshake is done, TLS records go straight over the socket without PRELOGIN
    // wrapping; BIO_NOCLOSE leaves the descriptor open.
    BIO* socket = BIO_new_socket(fd_, BIO_NOCLOSE);
    SSL_set_bio(ssl_, socket, socket);
    tlsOn_ = true;
    return true;
  }

  /// Back to the bare socket (after a login-only encryption); the client drops TLS without a closing alert.
  void endTls() {
    // SSL_free without SSL_shutdown sends no close_notify, matching a client that just stops using
    // TLS.
    tlsOn_ = false;
    if (ssl_) SSL_free(ssl_);
    ssl_ = nullptr;
  }

  // Set after login; each packet carries packetSize - 8 payload bytes.
  size_t packetSize = 4096;
  // Reply tokens gathered until flushFull() or finish() sends them.
  std::string out;

  void u8(uint8_t v) { out += char(v); }
  void u16(uint16_t v) {
    out += char(v & 0xFF);
    out += char(v >> 8);
  }
  void u32(uint32_t v) {
    for (int k = 0; k < 4; ++k) out += char((v >> (8 * k)) & 0xFF);
  }
  void u64(uint64_t v) {
    for (int k = 0; k < 8; ++k) out += char((v >> (8 * k)) & 0xFF);
  }
  void bytes(const void* p, size_t n) { out.append(static_cast<const char*>(p), n); }
  // One-byte count of UTF-16 units, capped at 255 units (510 bytes) so the count and the bytes
  // match.
  void bVarchar(const std::string& utf8) {
    std::string w = textCodec::utf8ToUtf16(utf8);
    u8(uint8_t(std::min<size_t>(w.size() / 2, 255)));
    out.append(w, 0, std::min<size_t>(w.size(), 510));
  }
  // Two-byte count of UTF-16 units, then the units.
  void usVarchar(const std::string& utf8) {
    std::string w = textCodec::utf8ToUtf16(utf8);
    u16(uint16_t(std::min<size_t>(w.size() / 2, 65535)));
    out += w;
  }

  /// Sends the full packets gathered so far, keeping at least one byte for the final packet.
  void flushFull() {
    // Strictly greater keeps the last chunk, even a full one, for finish() to mark as end of
    // message: with packetSize 4096 and 8176 bytes gathered, one packet of 4088 goes and 4088
    // remain.
    const size_t payload = packetSize - 8;
    size_t sent = 0;
    while (out.size() - sent > payload) {
      sendPacket(out.data() + sent, payload, false);
      sent += payload;
    }
    out.erase(0, sent);
  }

  /// Sends what is gathered as the end of the reply.
  void finish() {
    flushFull();
    // Sends the rest as the last packet, even when nothing is left, which gives a header-only
    // packet.
    sendPacket(out.data(), out.size(), true);
    out.clear();
  }

 private:
  static constexpr uint8_t PreLoginPacket = 18;
  int fd_;
  int spid_;
  // Incremented for every packet sent; it wraps from 255 to 0 as a uint8_t.
  uint8_t packetId_ = 1;
  SSL* ssl_ = nullptr;
  bool tlsOn_ = false;

  // Non-blocking; SSL_pending covers decrypted bytes that a poll on the descriptor cannot see.
  bool readable() {
    if (tlsOn_ && SSL_pending(ssl_) > 0) return true;
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
  }

  /// Sends data as one message of the given packet type, split into packets of packetSize.
  void sendMessage(uint8_t type, const char* data, size_t n) {
    const size_t payload = packetSize - 8;
    size_t sent = 0;
    // do-while sends at least one packet, even for an empty message.
    do {
      const size_t part = std::min(payload, n - sent);
      sendPacket(data + sent, part, sent + part == n, type);
      sent += part;
    } while (sent < n);
  }

  // Header: type, status (0x01 on the last packet), big-endian length including the header,
  // big-endian SPID, packet id, then 0.
  void sendPacket(const char* data, size_t n, bool last, uint8_t type = Reply) {
    std::string p;
    p.reserve(n + 8);
    p += char(type);
    p += char(last ? 0x01 : 0x00);
    p += char(((n + 8) >> 8) & 0xFF);
    p += char((n + 8) & 0xFF);
    p += char((spid_ >> 8) & 0xFF);
    p += char(spid_ & 0xFF);
    p += char(packetId_++);
    p += char(0);
    p.append(data, n);
    if (tlsOn_) {
      // A partial TLS write counts as a lost client.
      if (SSL_write(ssl_, p.data(), int(p.size())) != int(p.size())) throw Disconnected();
      return;
    }
    size_t done = 0;
    while (done < p.size()) {
      // MSG_NOSIGNAL makes a closed peer an error return rather than SIGPIPE; that error becomes
      // Disconnected.
      ssize_t w = ::send(fd_, p.data() + done, p.size() - done, MSG_NOSIGNAL);
      if (w <= 0) {
        if (w < 0 && errno == EINTR) continue;
        throw Disconnected();
      }
      done += size_t(w);
    }
  }
};

// The protocol state of one client: negotiated version, language the client was last told, and the
// held-back DONE.
class Connection {
 public:
  // The SPID is 50 + id, used both in packet headers and by the session.
  Connection(int fd, int id, Database& db, const ServerConfig& config, BatchLog& log)
      : wire_(fd, 50 + id), id_(id), config_(config), log_(log), session_(db, 50 + id) {
    // Session polls this during a batch; it is true on an attention packet or a closed client.
    session_.cancelled = [this] { return wire_.attentionPending() || wire_.clientGone(); };
  }

  void serve() {
    ClientMessage m = wire_.read();
    Agreed agreed = Agreed::None;
    if (m.type == PreLogin) {
      agreed = answerPreLogin(m);
      // Refused: the PRELOGIN answer with 3 has been sent, and the connection closes without a
      // login.
      if (agreed == Agreed::Refused) return;
      if (agreed != Agreed::None && !wire_.startTls(config_.tls)) return;
      m = wire_.read();
    }
    // Login-only encryption: the client drops TLS once its LOGIN7 packet is through.
    if (agreed == Agreed::LoginOnly) wire_.endTls();
    // Any first message other than LOGIN7 after PRELOGIN, or a failed login, ends the connection.
    if (m.type != Login7 || !login(m)) return;
    while (true) {
      m = wire_.read();
      switch (m.type) {
        case SqlBatch:
          batch(m);
          break;
        // An attention that arrives between batches is acknowledged at once.
        case Attention:
          done(DoneAttn, 0, 0);
          wire_.finish();
          break;
        case Rpc:
        case TransactionManager:
          error(SqlError(50000, 16, 1, "tds-test-server serves SQL batches only."), 1);
          done(DoneError, 0, 0);
          wire_.finish();
          break;
        // Any other packet type ends the connection.
        default:
          return;
      }
    }
  }

 private:
  Wire wire_;
  int id_;
  const ServerConfig& config_;
  BatchLog& log_;
  Session session_;
  std::string language_;  // the session's language as the client was last told
  // The TDS version in use; login lowers it to what the client can speak.
  uint32_t version_ = 0x74000004;
  // The DONE of the last statement, held until flushPendingDone() writes it with or without
  // DoneMore.
  bool pendingDone_ = false;
  uint16_t pendingStatus_ = 0, pendingCmd_ = 0;
  uint64_t pendingCount_ = 0;

  // From TDS 7.2 the DONE count has 8 bytes, message lines and column user types 4, and a batch
  // starts with ALL_HEADERS.
  bool at72() const { return version_ >= 0x72000000; }

  // Outcome of the encryption choice: no TLS, TLS for LOGIN7 only, TLS for the whole session, or
  // no service.
  enum class Agreed { None, LoginOnly, Session, Refused };

  /// The client's ENCRYPTION option: 0 off, 1 on, 2 not supported, 3 required (2 when it sent none).
  static uint8_t clientEncryption(const std::string& d) {
    // Option entries of 5 bytes (token, big-endian offset into the data, length) run to 0xFF;
    // token 0x01 is ENCRYPTION, and an entry whose offset lies past the data is skipped.
    for (size_t at = 0; at + 5 <= d.size() && uint8_t(d[at]) != 0xFF; at += 5) {
      if (d[at] != 0x01) continue;
      const size_t off = (size_t(uint8_t(d[at + 1])) << 8) | uint8_t(d[at + 2]);
      if (off < d.size()) return uint8_t(d[off]);
    }
    return 2;
  }

  Agreed answerPreLogin(const ClientMessage& m) {
    using E = ServerConfig::Encryption;
    const uint8_t wanted = clientEncryption(m.data);
    uint8_t answer = 2;
    Agreed agreed = Agreed::None;
    // Offer: a client's 0 gets 0 and login-only TLS, its 1 or 3 gets 1 and full TLS, its 2 gets 2
    // and no TLS. Require: 1 gets 1, all else 3, and a client without encryption is refused.
    // NotSupported always answers 2.
    if (config_.encryption == E::Offer && wanted != 2) {
      answer = wanted == 0 ? 0 : 1;
      agreed = wanted == 0 ? Agreed::LoginOnly : Agreed::Session;
    } else if (config_.encryption == E::Require) {
      answer = wanted == 1 ? 1 : 3;
      agreed = wanted == 2 ? Agreed::Refused : Agreed::Session;
    }
    // VERSION, ENCRYPTION, INSTOPT, THREADID, MARS, terminator.
    const uint8_t options[] = {0x00, 0, 26,   0, 6,  0x01, 0, 32,   0, 1,  0x02, 0, 33,
                               0,    1, 0x03, 0, 34, 0,    0, 0x04, 0, 34, 0,    1, 0xFF};
    wire_.bytes(options, sizeof options);
    const uint8_t data[] = {15, 0, 0x07, 0xD0, 0, 0, /*encryption*/ answer, /*instopt*/ 0, /*mars*/ 0};
    wire_.bytes(data, sizeof data);
    wire_.finish();
    return agreed;
  }

  // Reads a little-endian offset and a length in UTF-16 characters from LOGIN7's fixed part; a
  // pair pointing past the data gives "".
  static std::string loginText(const std::string& d, size_t at, bool password = false) {
    if (at + 4 > d.size()) return "";
    size_t off = uint8_t(d[at]) | (uint8_t(d[at + 1]) << 8);
    size_t len = (uint8_t(d[at + 2]) | (uint8_t(d[at + 3]) << 8)) * 2u;
    if (off + len > d.size()) return "";
    std::string raw = d.substr(off, len);
    if (password)
      for (char& c : raw) {
        // Each password byte is XORed with 0xA5 and its nibbles swapped: 0xB3 → 0x16 → 0x61 ('a').
        uint8_t b = uint8_t(c) ^ 0xA5;
        c = char(((b & 0x0F) << 4) | (b >> 4));
      }
    return textCodec::utf16ToUtf8(reinterpret_cast<const uint8_t*>(raw.data()), raw.size());
  }

  bool login(const ClientMessage& m) {
    const std::string& d = m.data;
    // 94 bytes cover every fixed LOGIN7 field read below.
    if (d.size() < 94) return false;
    uint32_t clientVersion =
        uint8_t(d[4]) | (uint8_t(d[5]) << 8) | (uint8_t(d[6]) << 16) | (uint32_t(uint8_t(d[7])) << 24);
    uint32_t requestedPacket =
        uint8_t(d[8]) | (uint8_t(d[9]) << 8) | (uint8_t(d[10]) << 16) | (uint32_t(uint8_t(d[11])) << 24);
    const std::string user = loginText(d, 40), password = loginText(d, 44, true), database = loginText(d, 68);
    // Lowers the client's version to the nearest one listed here, e.g. a client above the newest
    // gets 0x74000004.
    if (clientVersion >= 0x74000004)
      version_ = 0x74000004;
    else if (clientVersion >= 0x730A0003)
      version_ = clientVersion >= 0x730B0003 ? 0x730B0003 : 0x730A0003;
    else if (clientVersion >= 0x72090002)
      version_ = 0x72090002;
    else if (clientVersion >= 0x71000000)
      version_ = 0x71000001;
    else {
      // Older clients get an error worded for TDS 7.1, and the connection ends.
      version_ = 0x71000001;
      error(SqlError(50000, 20, 1, "tds-test-server speaks TDS 7.1 to 7.4 only."), 1);
      done(DoneError, 0, 0);
      wire_.finish();
      return false;
    }
    // User name compared without case, password exactly.
    const bool userOk =
        !config_.checkLogin || (strcasecmp(user.c_str(), config_.user.c_str()) == 0 && password == config_.password);
    if (!userOk) {
      error(SqlError(18456, 14, 1, "Login failed for user '" + user + "'."), 1);
      done(DoneError, 0, 0);
      wire_.finish();
      return false;
    }
    // No database in the login is accepted; any other name must match the served one, ignoring
    // case.
    if (!database.empty() && strcasecmp(database.c_str(), config_.database.c_str()) != 0) {
      error(
          SqlError(4060, 11, 1, "Cannot open database \"" + database + "\" requested by the login. The login failed."),
          1);
      error(SqlError(18456, 14, 1, "Login failed for user '" + user + "'."), 1);
      done(DoneError, 0, 0);
      wire_.finish();
      return false;
    }
    // ENVCHANGE type 1: database, from master to the served one.
    envChange(1, config_.database, "master");
    info({5701, 0, 2, "Changed database context to '" + config_.database + "'.", 1});
    // Collation of the server: Czech, so FreeTDS reads text as Windows-1250.
    wire_.u8(0xE3);
    // Length: type byte, 5 for the collation length, the 5 collation bytes, 0 for an empty old
    // value.
    wire_.u16(1 + 1 + 5 + 1);
    wire_.u8(7);
    wire_.u8(5);
    wire_.bytes(kCollation, 5);
    wire_.u8(0);
    // The login's default language, which also gives the session its date format.
    session_.options.language = config_.language.name;
    session_.options.dateFormat = config_.language.dateFormat;
    session_.options.ansiWarnings = config_.ansiWarnings;
    session_.options.ansiNulls = config_.ansiNulls;
    // ENVCHANGE type 2: language, with an empty old value.
    envChange(2, config_.language.name, "");
    language_ = config_.language.name;
    info({5703, 0, 1, "Changed language setting to " + config_.language.name + ".", 1});
    // LOGINACK
    const std::string progName = textCodec::utf8ToUtf16("tds-test-server");
    wire_.u8(0xAD);
    // Interface byte, 4 version bytes, name length, name, 4 program version bytes.
    wire_.u16(uint16_t(1 + 4 + 1 + progName.size() + 4));
    wire_.u8(1);
    // The version goes out big-endian, unlike the little-endian integers elsewhere.
    wire_.u8(uint8_t(version_ >> 24));
    wire_.u8(uint8_t(version_ >> 16));
    wire_.u8(uint8_t(version_ >> 8));
    wire_.u8(uint8_t(version_));
    wire_.u8(uint8_t(progName.size() / 2));
    wire_.out += progName;
    const uint8_t progVersion[] = {15, 0, 0x07, 0xD0};
    wire_.bytes(progVersion, 4);
    // 0 asks for the default; other sizes are clamped, e.g. 65536 → 32767 and 256 → 512.
    size_t packet = requestedPacket == 0 ? 4096 : std::clamp<size_t>(requestedPacket, 512, 32767);
    envChange(4, std::to_string(packet), "4096");
    done(DoneFinal, 0, 0);
    wire_.finish();
    // The new size applies only from the next reply; this one went out in 4096-byte packets.
    wire_.packetSize = packet;
    return true;
  }

  void envChange(uint8_t type, const std::string& now, const std::string& before) {
    // Both values as UTF-16 with one-byte unit counts; the token length counts the type byte and
    // both count bytes.
    std::string a = textCodec::utf8ToUtf16(now), b = textCodec::utf8ToUtf16(before);
    wire_.u8(0xE3);
    wire_.u16(uint16_t(1 + 1 + a.size() + 1 + b.size()));
    wire_.u8(type);
    wire_.u8(uint8_t(a.size() / 2));
    wire_.out += a;
    wire_.u8(uint8_t(b.size() / 2));
    wire_.out += b;
  }

  void messageToken(uint8_t token, int number, int severity, int state, std::string text, int line) {
    // A token's length has 16 bits; long texts (an unclosed quote in a big batch) are cut as SQL Server does.
    if (text.size() > 2000) {
      size_t cut = 2000;
      while (cut > 0 && (uint8_t(text[cut]) & 0xC0) == 0x80) --cut;
      text.resize(cut);
    }
    std::string body;
    // The body is built in an empty buffer to learn its length before the header; the text
    // gathered so far is then put back ahead of it.
    std::swap(body, wire_.out);
    wire_.u32(uint32_t(number));
    wire_.u8(uint8_t(state));
    wire_.u8(uint8_t(severity));
    wire_.usVarchar(text);
    // Server name, then an empty procedure name.
    wire_.bVarchar("tds-test-server");
    wire_.bVarchar("");
    if (at72())
      wire_.u32(uint32_t(line));
    else
      wire_.u16(uint16_t(line));
    std::string tokenBody;
    std::swap(tokenBody, wire_.out);
    wire_.out = std::move(body);
    wire_.u8(token);
    wire_.u16(uint16_t(tokenBody.size()));
    wire_.out += tokenBody;
  }

  void info(const ::Message& m) { messageToken(0xAB, m.number, m.severity, m.state, m.text, m.line); }
  void error(const SqlError& e, int line) { messageToken(0xAA, e.number, e.severity, e.state, e.what(), line); }

  // Status, current command and row count, the count 8 bytes wide from 7.2 on and 4 bytes before.
  void done(uint16_t status, uint16_t cmd, uint64_t count) {
    wire_.u8(0xFD);
    wire_.u16(status);
    wire_.u16(cmd);
    if (at72())
      wire_.u64(count);
    else
      wire_.u32(uint32_t(count));
  }

  void flushPendingDone(bool more) {
    if (!pendingDone_) return;
    // more adds DoneMore because another token follows; at the end of the batch it is false.
    done(uint16_t(pendingStatus_ | (more ? DoneMore : 0)), pendingCmd_, pendingCount_);
    pendingDone_ = false;
  }

  void batch(const ClientMessage& m) {
    size_t skip = 0;
    // From 7.2 the text follows ALL_HEADERS, whose first 4 bytes give its total length; a length
    // past the data falls back to 0.
    if (at72() && m.data.size() >= 4) {
      skip = uint8_t(m.data[0]) | (uint8_t(m.data[1]) << 8) | (uint8_t(m.data[2]) << 16) |
             (size_t(uint8_t(m.data[3])) << 24);
      if (skip > m.data.size()) skip = 0;
    }
    const std::string sql =
        textCodec::utf16ToUtf8(reinterpret_cast<const uint8_t*>(m.data.data()) + skip, m.data.size() - skip);
    log_.write(id_, sql);
    // Starts each batch with nothing held back.
    pendingDone_ = false;
    try {
      session_.execute(
          sql, [this](StatementResult& r) { statement(r); },
          [this](const SqlError& e) {
            // A failed statement does not end the batch: its error goes out and its DONE is held
            // with DoneError like any statement's.
            flushPendingDone(true);
            error(e, e.line);
            pendingDone_ = true;
            pendingStatus_ = DoneError;
            pendingCmd_ = 0;
            pendingCount_ = 0;
          });
      // The batch's last DONE goes without DoneMore; a batch without statements gets a bare final
      // DONE.
      if (pendingDone_)
        flushPendingDone(false);
      else
        done(DoneFinal, 0, 0);
    } catch (const SqlError& e) {
      flushPendingDone(true);
      error(e, e.line > 0 ? e.line : 1);
      done(DoneError, 0, 0);
    } catch (const std::exception& e) {
      flushPendingDone(true);
      error(SqlError(50000, 16, 1, std::string("tds-test-server: ") + e.what()), 1);
      done(DoneError, 0, 0);
    } catch (const BatchCancelled&) {
      // On a cancel the held DONE is dropped; an open transaction rolls back under XACT_ABORT, and
      // a DONE with the attention bit ends the reply.
      if (session_.options.xactAbort) session_.rollbackTransaction();
      done(DoneAttn, 0, 0);
    } catch (const Cancelled&) {
      // Under XACT_ABORT ON an attention ends the open transaction too.
      if (session_.options.xactAbort) session_.rollbackTransaction();
      // What is gathered ends on a whole token; the client reads on up to the acknowledgement.
      done(DoneAttn, 0, 0);
    }
    // Every path ends here, sending the reply's last packet.
    wire_.finish();
  }

  void statement(StatementResult& r) {
    // The previous statement's DONE goes first, with DoneMore, since this statement's tokens
    // follow.
    flushPendingDone(true);
    // The new database is sent as both the new and the old value.
    if (!r.newDatabase.empty()) envChange(1, r.newDatabase, r.newDatabase);
    if (!r.newLanguage.empty()) {
      envChange(2, r.newLanguage, language_);
      language_ = r.newLanguage;
    }
    for (const auto& msg : r.messages) info(msg);
    if (r.hasColumns) resultSet(r);
    pendingDone_ = true;
    // NOCOUNT clears DoneCount but keeps the count in the token.
    pendingStatus_ = (r.hasCount && !session_.options.nocount) ? DoneCount : 0;
    pendingCmd_ = r.curCmd;
    pendingCount_ = r.hasCount ? uint64_t(r.count) : 0;
    // Attention is checked after each statement, so a cancel ends the batch at a statement
    // boundary.
    if (wire_.attentionPending()) throw Cancelled();
  }

  // Storage bytes including the sign byte: precision 1–9 → 5, 10–19 → 9, e.g. decimal(10,2) → 9.
  static int decimalBytes(int precision) {
    return precision <= 9 ? 5 : precision <= 19 ? 9 : precision <= 28 ? 13 : 17;
  }

  void resultSet(StatementResult& r) {
    // A text column's metadata must cover its longest value.
    for (size_t c = 0; c < r.columns.size(); ++c) {
      SqlType& t = r.columns[c].type;
      if (t.base != SqlType::VarChar) continue;
      const size_t most = t.national ? 4000 : 8000;
      for (const auto& row : r.rows)
        if (row[c].kind != Value::Null)
          t.length = std::max<int>(t.length, int(std::min<size_t>(most, textCodec::charCount(valueText(row[c])))));
    }
    wire_.u8(0x81);
    wire_.u16(uint16_t(r.columns.size()));
    for (const auto& col : r.columns) {
      // The user type, 4 bytes from 7.2 and 2 before.
      if (at72())
        wire_.u32(0);
      else
        wire_.u16(0);
      wire_.u16(uint16_t((col.nullable ? 0x0001 : 0) | 0x0008));
      const SqlType& t = col.type;
      switch (t.base) {
        // Null columns go as int. A nullable integer uses the variable-length type with its size;
        // a non-nullable one uses the fixed type.
        case SqlType::Null:
        case SqlType::Int:
          if (col.nullable) {
            wire_.u8(0x26);
            wire_.u8(4);
          } else
            wire_.u8(0x38);
          break;
        case SqlType::BigInt:
          if (col.nullable) {
            wire_.u8(0x26);
            wire_.u8(8);
          } else
            wire_.u8(0x7F);
          break;
        case SqlType::SmallInt:
          if (col.nullable) {
            wire_.u8(0x26);
            wire_.u8(2);
          } else
            wire_.u8(0x34);
          break;
        case SqlType::TinyInt:
          if (col.nullable) {
            wire_.u8(0x26);
            wire_.u8(1);
          } else
            wire_.u8(0x30);
          break;
        case SqlType::Bit:
          if (col.nullable) {
            wire_.u8(0x68);
            wire_.u8(1);
          } else
            wire_.u8(0x32);
          break;
        case SqlType::DateTime:
          if (col.nullable) {
            wire_.u8(0x6F);
            wire_.u8(8);
          } else
            wire_.u8(0x3D);
          break;
        case SqlType::Float:
          if (col.nullable) {
            wire_.u8(0x6D);
            wire_.u8(8);
          } else
            wire_.u8(0x3E);
          break;
        case SqlType::Decimal:
          // Decimal always goes in its nullable form with byte size, precision and scale.
          wire_.u8(0x6A);
          wire_.u8(uint8_t(decimalBytes(t.precision)));
          wire_.u8(uint8_t(t.precision));
          wire_.u8(uint8_t(t.scale));
          break;
        case SqlType::VarChar:
        case SqlType::Char:
          // nvarchar/nchar: 0xE7/0xEF with the length in bytes, two a character, as SQL Server reports them.
          if (t.national) {
            wire_.u8(t.base == SqlType::Char ? 0xEF : 0xE7);
            wire_.u16(uint16_t(2 * std::clamp(t.length, 1, 4000)));
          } else {
            wire_.u8(t.base == SqlType::Char ? 0xAF : 0xA7);
            // Length at least 1, so an empty column still declares one.
            wire_.u16(uint16_t(std::max(1, t.length)));
          }
          // Text columns carry the server's collation, so the client reads bytes as Windows-1250.
          wire_.bytes(kCollation, 5);
          break;
      }
      wire_.bVarchar(col.name);
    }
    size_t n = 0;
    for (const auto& row : r.rows) {
      wire_.u8(0xD1);
      for (size_t c = 0; c < r.columns.size(); ++c) value(r.columns[c], row[c]);
      // Every 64 rows, once more than a packet is gathered, full packets go out and attention is
      // checked, so a large result neither stays in memory nor ignores a cancel.
      if (++n % 64 == 0 && wire_.out.size() > wire_.packetSize) {
        wire_.flushFull();
        if (wire_.attentionPending()) throw Cancelled();
      }
    }
  }

  static int64_t asInteger(const Value& v) {
    // Reals truncate toward zero (-2.7 → -2); text goes through atoll, so text that is not a
    // number gives 0.
    if (v.kind == Value::Integer) return v.i;
    if (v.kind == Value::Real) return int64_t(std::trunc(v.r));
    return std::atoll(v.s.c_str());
  }

  void value(const ResultColumn& col, const Value& v) {
    const SqlType& t = col.type;
    const bool null = v.kind == Value::Null;
    switch (t.base) {
      case SqlType::Null:
      case SqlType::Int:
      case SqlType::BigInt:
      case SqlType::SmallInt:
      case SqlType::TinyInt:
      case SqlType::Bit: {
        int size = t.base == SqlType::BigInt                                ? 8
                   : t.base == SqlType::SmallInt                            ? 2
                   : (t.base == SqlType::TinyInt || t.base == SqlType::Bit) ? 1
                                                                            : 4;
        // A nullable column writes length 0 for NULL; a non-nullable one writes NULL as zeros.
        if (col.nullable) wire_.u8(null ? 0 : uint8_t(size));
        if (null && col.nullable) return;
        uint64_t x = uint64_t(null ? 0 : asInteger(v));
        // The low size bytes of the two's complement, little-endian: -1 as smallint → FF FF.
        for (int k = 0; k < size; ++k) wire_.u8(uint8_t(x >> (8 * k)));
        return;
      }
      case SqlType::DateTime: {
        if (col.nullable) wire_.u8(null ? 0 : 8);
        if (null && col.nullable) return;
        int32_t days = 0;
        uint32_t ticks = 0;
        // An integer value counts as days since 1900-01-01.
        if (!null) dateTime::toWire(v.kind == Value::Text ? v.s : dateTime::fromDays(asInteger(v)), days, ticks);
        wire_.u32(uint32_t(days));
        wire_.u32(ticks);
        return;
      }
      case SqlType::Float: {
        if (col.nullable) wire_.u8(null ? 0 : 8);
        if (null && col.nullable) return;
        double d = v.kind == Value::Integer ? double(v.i) : v.kind == Value::Real ? v.r : std::atof(v.s.c_str());
        uint64_t bits;
        // The IEEE 754 bits of the double, little-endian.
        std::memcpy(&bits, &d, 8);
        wire_.u64(bits);
        return;
      }
      case SqlType::Decimal: {
        if (null) {
          wire_.u8(0);
          return;
        }
        double d = v.kind == Value::Integer ? double(v.i) : v.kind == Value::Real ? v.r : std::atof(v.s.c_str());
        const int bytes = decimalBytes(t.precision);
        // Rounds half away from zero: -2.5 at scale 0 → -3, sent as sign 0 and magnitude 3 in
        // bytes-1 little-endian bytes.
        long double scaled = std::roundl((long double)d * std::pow(10.0L, t.scale));
        wire_.u8(uint8_t(bytes));
        wire_.u8(scaled < 0 ? 0 : 1);
        unsigned __int128 mag = (unsigned __int128)(scaled < 0 ? -scaled : scaled);
        for (int k = 0; k < bytes - 1; ++k) wire_.u8(uint8_t(mag >> (8 * k)));
        return;
      }
      case SqlType::VarChar:
      case SqlType::Char: {
        if (null) {
          // 0xFFFF is the length that marks NULL.
          wire_.u16(0xFFFF);
          return;
        }
        if (t.national) {
          std::string text = valueText(v);
          const size_t chars = textCodec::charCount(text);
          // nchar pads by characters before the UTF-16 conversion.
          if (t.base == SqlType::Char && chars < size_t(t.length)) text.append(size_t(t.length) - chars, ' ');
          const std::string ucs2 = textCodec::utf8ToUtf16(text);
          wire_.u16(uint16_t(ucs2.size()));
          wire_.out += ucs2;
          return;
        }
        // Non-national text goes as Windows-1250 bytes; char pads in bytes to its length.
        std::string bytes = textCodec::utf8ToCp1250(valueText(v));
        if (t.base == SqlType::Char && bytes.size() < size_t(t.length))
          bytes.append(size_t(t.length) - bytes.size(), ' ');
        wire_.u16(uint16_t(bytes.size()));
        wire_.out += bytes;
        return;
      }
    }
  }
};

}  // namespace

// Runs one connection to its end; a dropped client ends quietly, any other exception is reported
// on stderr with the connection id.
void serveConnection(int fd, int id, Database& db, const ServerConfig& config, BatchLog& log) {
  try {
    Connection c(fd, id, db, config, log);
    c.serve();
  } catch (const Disconnected&) {
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tds-test-server: connection %d ended: %s\n", id, e.what());
  }
}
