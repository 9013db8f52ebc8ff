#pragma once
// The TLS modes of the database connections (settings key "SslMode" of [Web] and [LogONms]).

#include <optional>
#include <string_view>

/// How a database connection uses TLS, as MySQL clients name the modes (settings key "SslMode").
enum class SslMode {
  Disabled,        // never encrypt
  Preferred,       // encrypt when the server offers TLS, without checking its certificate; plain otherwise
  Required,        // encrypt or refuse; the certificate is not checked
  VerifyCa,        // encrypt, and the certificate must be signed by a trusted CA
  VerifyIdentity,  // as VerifyCa, and the certificate must name the host connected to
};

/// The mode named by `text` ("DISABLED", "PREFERRED", "REQUIRED", "VERIFY_CA", "VERIFY_IDENTITY", any letter
/// case, blanks around ignored); nullopt for any other text.
std::optional<SslMode> sslModeFromText(std::string_view text);
/// The name of `mode` as sslModeFromText reads it, in capitals.
const char* sslModeText(SslMode mode);

/// Whether `mode` refuses a connection in clear.
inline bool mustEncrypt(SslMode mode) { return mode != SslMode::Disabled && mode != SslMode::Preferred; }
