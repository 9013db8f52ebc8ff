#pragma once
// Release signatures as the release tool makes them, for tests of the update.

#include <string>

/// Base64 (the standard alphabet, with padding) of `bytes`.
std::string base64(const std::string& bytes);

/// The Ed25519 signature (raw bytes) of `message` under `secretKey` (raw bytes).
std::string signWith(const std::string& secretKey, const std::string& message);

/// A release signature: over "lunvera release", the version file's second line and the SHA-512 of the setup
/// program, each of the first two followed by LF.
std::string releaseSignature(const std::string& secretKey, const std::string& versionLine, const std::string& setup);

/// A new key pair (raw bytes). REQUIRES: sodium_init() has succeeded.
struct SigningKeys {
  SigningKeys();
  std::string publicKey, secretKey;
};
