// tds-test-server: a stand-in for the canteen's SQL Server in tests and the demo. Speaks TDS 7.1 to 7.4 to
// FreeTDS on 127.0.0.1 and keeps the data in SQLite.
//
//   tds-test-server --port N --db FILE [--database NAME] [--user U --password P] [--language L]
//                   [--ansi-warnings on|off] [--user-options N] [--log FILE] [--init FILE]
//                   [--encryption not-supported|offer|require --cert FILE --key FILE]
//
// --port 0 picks a free port; "listening on 127.0.0.1:PORT" is printed once connections are accepted.
// --database names the one database served (default TORAS_RADAZAD_BRELO). Without --user and --password
// every login is accepted. --language us_english|czech is every login's default language (czech: DATEFORMAT
// dmy). --ansi-warnings on starts every session with ANSI_WARNINGS on (the server's "user options"; default off).
// --user-options N gives every session the options of the bit mask N, as sp_configure 'user options' does:
// 8 ANSI_WARNINGS, 32 ANSI_NULLS (other bits are refused).
// --encryption is what the PRELOGIN answer says (default not-supported): offer encrypts the login of a client
// that asks for nothing and the whole session of one that asks; require encrypts every session and turns away
// clients without TLS. --cert and --key (PEM) are the server's certificate and key, TLS 1.2 as for TDS 7.x.
// --log appends every SQL batch received (see BatchLog). --init runs a file of
// T-SQL batches separated by lines holding only GO before listening. SIGTERM or SIGINT ends the server.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "sql_engine.h"
#include "tds_connection.h"

namespace {

int g_wakeFd = -1;

void onSignal(int) {
  const char b = 1;
  (void)!write(g_wakeFd, &b, 1);
}

[[noreturn]] void usage(const std::string& problem) {
  std::cerr << "tds-test-server: " << problem << "\n"
            << "usage: tds-test-server --port N --db FILE [--database NAME] [--user U --password P] "
               "[--language us_english|czech] [--ansi-warnings on|off] [--user-options N] [--log FILE] [--init FILE] "
               "[--encryption not-supported|offer|require --cert FILE --key FILE]\n";
  std::exit(2);
}

// Connections in service: their sockets (shut down at exit) and a count to wait for.
std::mutex g_clientsMutex;
std::condition_variable g_clientsDone;
std::set<int> g_clients;

}  // namespace

int main(int argc, char** argv) {
  std::string portText, dbPath, database = "TORAS_RADAZAD_BRELO", logPath, initPath, certPath, keyPath;
  ServerConfig config;
  bool haveUser = false, havePassword = false;
  for (int k = 1; k < argc; ++k) {
    std::string a = argv[k];
    if (k + 1 >= argc) usage("missing value after " + a);
    std::string v = argv[++k];
    if (a == "--port")
      portText = v;
    else if (a == "--db")
      dbPath = v;
    else if (a == "--database")
      database = v;
    else if (a == "--user") {
      config.user = v;
      haveUser = true;
    } else if (a == "--password") {
      config.password = v;
      havePassword = true;
    } else if (a == "--language") {
      if (v != "us_english" && v != "czech") usage("--language is us_english or czech");
      findLanguage(v == "czech" ? "Czech" : v, config.language);
    } else if (a == "--ansi-warnings") {
      if (v != "on" && v != "off") usage("--ansi-warnings is on or off");
      config.ansiWarnings = config.ansiWarnings || v == "on";
    } else if (a == "--user-options") {
      char* end = nullptr;
      const long mask = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end != '\0' || mask < 0 || (mask & ~long{kUserOptionAnsiWarnings | kUserOptionAnsiNulls}) != 0)
        usage("--user-options is a sum of 8 (ANSI_WARNINGS) and 32 (ANSI_NULLS)");
      config.ansiWarnings = config.ansiWarnings || (mask & kUserOptionAnsiWarnings) != 0;
      config.ansiNulls = (mask & kUserOptionAnsiNulls) != 0;
    } else if (a == "--log")
      logPath = v;
    else if (a == "--init")
      initPath = v;
    else if (a == "--encryption") {
      using E = ServerConfig::Encryption;
      if (v == "not-supported")
        config.encryption = E::NotSupported;
      else if (v == "offer")
        config.encryption = E::Offer;
      else if (v == "require")
        config.encryption = E::Require;
      else
        usage("--encryption is not-supported, offer or require");
    } else if (a == "--cert")
      certPath = v;
    else if (a == "--key")
      keyPath = v;
    else
      usage("unknown option " + a);
  }
  if (portText.empty() || dbPath.empty()) usage("--port and --db are required");
  if (haveUser != havePassword) usage("--user and --password go together");
  config.checkLogin = haveUser;
  config.database = database;
  if (config.encryption != ServerConfig::Encryption::NotSupported) {
    if (certPath.empty() || keyPath.empty()) usage("--encryption offer|require needs --cert and --key");
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    // TDS 7.x carries TLS 1.2 at most; the handshake ends with the server's last flight, no tickets after it.
    SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_options(ctx, SSL_OP_NO_TICKET);
    if (SSL_CTX_use_certificate_chain_file(ctx, certPath.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, keyPath.c_str(), SSL_FILETYPE_PEM) != 1 || SSL_CTX_check_private_key(ctx) != 1)
      usage("cannot load the certificate " + certPath + " with the key " + keyPath);
    config.tls = ctx;
  }
  if (!config.checkLogin) std::cerr << "tds-test-server: no --user/--password given, accepting any login\n";

  std::signal(SIGPIPE, SIG_IGN);
  try {
    Database db(dbPath, database);
    BatchLog log(logPath);

    if (!initPath.empty()) {
      std::ifstream in(initPath, std::ios::binary);
      if (!in) usage("cannot read " + initPath);
      std::stringstream text;
      text << in.rdbuf();
      std::string script = text.str();
      if (script.rfind("\xEF\xBB\xBF", 0) == 0) script.erase(0, 3);  // a byte order mark
      // The init batches load data as an administrator would: in us_english, and a too long text fails.
      Session init(db, 0);
      init.options.ansiWarnings = true;
      for (const std::string& batch : splitBatches(script)) {
        try {
          init.execute(batch, [](StatementResult&) {});
        } catch (const SqlError& e) {
          std::cerr << "tds-test-server: " << initPath << ": Msg " << e.number << ", Level " << e.severity << ", State "
                    << e.state << ", Line " << e.line << ": " << e.what() << "\nin batch:\n"
                    << batch << "\n";
          return 1;
        }
      }
    }

    int wake[2];
    if (pipe(wake) != 0) throw std::runtime_error("pipe failed");
    g_wakeFd = wake[1];
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);

    int listener = socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(uint16_t(std::atoi(portText.c_str())));
    if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listener, 64) != 0)
      throw std::runtime_error(std::string("cannot listen on 127.0.0.1:") + portText + ": " + std::strerror(errno));
    socklen_t len = sizeof addr;
    getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    std::printf("listening on 127.0.0.1:%d\n", ntohs(addr.sin_port));
    std::fflush(stdout);

    std::atomic<int> nextId{1};
    while (true) {
      pollfd p[2] = {{listener, POLLIN, 0}, {wake[0], POLLIN, 0}};
      if (poll(p, 2, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (p[1].revents) break;
      if (!(p[0].revents & POLLIN)) continue;
      int fd = accept(listener, nullptr, nullptr);
      if (fd < 0) continue;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
      {
        std::lock_guard<std::mutex> lock(g_clientsMutex);
        g_clients.insert(fd);
      }
      const int id = nextId++;
      std::thread([fd, id, &db, &config, &log] {
        serveConnection(fd, id, db, config, log);
        // Closed under the lock, so that accept cannot hand out the number while it is still listed.
        std::lock_guard<std::mutex> lock(g_clientsMutex);
        g_clients.erase(fd);
        close(fd);
        g_clientsDone.notify_all();
      }).detach();
    }
    close(listener);
    std::unique_lock<std::mutex> lock(g_clientsMutex);
    for (int fd : g_clients) shutdown(fd, SHUT_RDWR);
    g_clientsDone.wait(lock, [] { return g_clients.empty(); });
  } catch (const std::exception& e) {
    std::cerr << "tds-test-server: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
