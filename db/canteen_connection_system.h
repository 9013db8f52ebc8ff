#pragma once
// What the canteen connection's TLS asks of the operating system (canteen_connection_posix.cpp and
// canteen_connection_win32.cpp).

#include <optional>
#include <string>

/// Sets FREETDSCONF where FreeTDS reads it (removes it when `value` is empty); returns the value it had.
std::optional<std::string> swapFreeTdsConfigVariable(const std::optional<std::string>& value);

/// The `ca file` through which FreeTDS trusts the system's certificate authorities. Where FreeTDS's TLS library
/// reads the system's store itself (Linux: GnuTLS), "system". On Windows OpenSSL does not know Windows' store: the
/// certificates of its trusted root store are written as PEM into the new owner-only file `pemPath`, which is
/// returned (the caller removes it). Throws AppError::fileCreate when that file cannot be written.
std::string systemTrustStoreFile(const std::string& pemPath);

/// `path` as FreeTDS's TLS library opens it from the configuration: as it is on Linux; on Windows, where the program's
/// paths are in the ANSI code page, in UTF-8 (OpenSSL opens a UTF-8 name through its UTF-16 form).
std::string tlsLibraryPath(const std::string& path);
