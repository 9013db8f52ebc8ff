#pragma once
// Where the update comes from and whom it must be signed by: section "Update" of the settings file.

#include <string>

/// The release key built into the program (CMake cache variable LUNVERA_UPDATE_PUBLIC_KEY, which the release build
/// fills from the release signing key): Base64 of the 32-byte Ed25519 public key; "" in a build without one.
std::string builtInUpdateKey();

struct UpdateSettings {
  /// The provider's update server: "https://" (or "http://") and a host name, optionally ":port"; a host name
  /// alone is reached over http. Files lie under "/soubory/" on it.
  std::string host = "https://aktualizace.korvel.cz";
  /// A PEM file of the CA certificates an https server's certificate must be signed by; empty: the system's
  /// trust store.
  std::string caFile;
  /// Base64 of the 32-byte Ed25519 public key that signs the setup program: builtInUpdateKey() unless the
  /// settings write another; empty (a build without a key) means no setup program is ever accepted.
  std::string publicKey = builtInUpdateKey();

  /// Bounds of the downloads: seconds to wait for a connection, and the lowest speed (bytes a second, kept up
  /// over so many seconds) below which a download is given up; a server that never answers is given up so too.
  long connectSeconds = 30;
  long lowSpeedBytes = 1024;
  long lowSpeedSeconds = 60;
  /// Largest version file and setup program accepted, in bytes.
  long long versionFileMaxBytes = 64 * 1024;
  long long setupMaxBytes = 512LL * 1024 * 1024;
};

/// Whether the settings hold a release key at all (anything but blanks): without one no setup program can be
/// verified, so none is fetched.
bool hasReleaseKey(const UpdateSettings& settings);
