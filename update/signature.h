#pragma once
// Checking a detached Ed25519 signature of a downloaded file: the only place that uses the crypto library.

#include <string>

/// Whether `signature` is a valid Ed25519 signature of the file's bytes under the public key.
/// `publicKeyBase64`: the 32-byte key in base64 (blanks and line breaks around it ignored).
/// `signature`: the 64 signature bytes, raw or in base64 (blanks and line breaks ignored).
/// An empty or malformed key, a malformed signature and an unreadable file all give false.
bool verifyFileSignature(const std::string& filePath, const std::string& signature, const std::string& publicKeyBase64);

/// The same check over bytes already in memory.
bool verifySignature(const std::string& message, const std::string& signature, const std::string& publicKeyBase64);
