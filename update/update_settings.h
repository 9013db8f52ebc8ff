#pragma once
// Where the update comes from and whom it must be signed by: section "Update" of the settings file.

#include <string>

struct UpdateSettings {
  /// The provider's update server: a host name, optionally ":port". Files lie under "/soubory/" on it.
  std::string host = "aktualizace.korvel.cz";
  /// Base64 of the 32-byte Ed25519 public key that signs the setup program; empty means no setup program is
  /// ever accepted.
  std::string publicKey;
};
