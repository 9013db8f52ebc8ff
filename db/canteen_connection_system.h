#pragma once
// What the canteen connection's TLS asks of the operating system (canteen_connection_posix.cpp and
// canteen_connection_win32.cpp).

#include <optional>
#include <string>

/// Sets FREETDSCONF where FreeTDS reads it (removes it when `value` is empty); returns the value it had.
std::optional<std::string> swapFreeTdsConfigVariable(const std::optional<std::string>& value);

/// The system's certificate authorities as PEM text for FreeTDS's `ca file`, or nothing where FreeTDS's TLS library
/// reads the system's store itself ("system"; Linux: GnuTLS). On Windows OpenSSL does not know Windows' store: the
/// certificates of its trusted root store. Throws AppError::fileOpen when that store cannot be opened.
std::optional<std::string> systemRootCertificates();

/// `path` as FreeTDS's TLS library opens it from the configuration: as it is on Linux; on Windows, where the program's
/// paths are in the ANSI code page, in UTF-8 (OpenSSL opens a UTF-8 name through its UTF-16 form).
std::string tlsLibraryPath(const std::string& path);
