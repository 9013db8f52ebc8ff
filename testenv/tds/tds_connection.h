#pragma once

#include <openssl/ssl.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "sql_engine.h"

/// What every connection checks at login.
struct ServerConfig {
  std::string database;     ///< the one database served; also the default database after login
  bool checkLogin = false;  ///< false: any user name and password are accepted
  std::string user, password;
  /// Every login's default language, which sets a session's date format ("us_english": mdy; "čeština": dmy).
  Language language{"us_english", "mdy"};
  /// The server's "user options" with ANSI_WARNINGS: every session starts with it on (default off, as SQL Server).
  bool ansiWarnings = false;
  /// The server's "user options" with ANSI_NULLS: every session starts with "= NULL" matching nothing.
  bool ansiNulls = false;
  /// What the PRELOGIN answer says of encryption: not supported, offered (a client asking for nothing gets its
  /// login encrypted, one asking for it the whole session) or required (the whole session, or no service).
  enum class Encryption { NotSupported, Offer, Require } encryption = Encryption::NotSupported;
  SSL_CTX* tls = nullptr;  ///< the server's certificate and key; set unless encryption is not supported
};

/// The bits of SQL Server's "user options" that the server models.
inline constexpr long kUserOptionAnsiWarnings = 8;
inline constexpr long kUserOptionAnsiNulls = 32;

/// The batch log: every SQL batch received, as UTF-8, each preceded by the line
/// "=== batch N conn C bytes B ===" (B = the byte length of the batch text) and followed by a line feed.
class BatchLog {
 public:
  /// Appends to path; an empty path logs nothing. Throws std::runtime_error when the file cannot be opened.
  explicit BatchLog(const std::string& path);
  ~BatchLog();
  void write(int connection, const std::string& batch);

 private:
  std::FILE* file_ = nullptr;
  std::mutex mutex_;
  long counter_ = 0;
};

/// Serves one client socket with TDS 7.1 to 7.4 as SQL Server does toward FreeTDS: PRELOGIN (with the TLS
/// handshake carried in PRELOGIN packets when encryption is agreed), LOGIN7, SQL batches, attention. Returns when the
/// client disconnects or breaks the protocol.
void serveConnection(int fd, int id, Database& db, const ServerConfig& config, BatchLog& log);
