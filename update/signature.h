#pragma once
// Checking a detached Ed25519 signature of a downloaded file, and what a release signature covers. The program's
// one user of the crypto library (libsodium); the release tool tools/sign_tool.cpp signs with it too.

#include <string>

/// Whether `signature` is a valid Ed25519 signature of `message` under the public key.
/// `publicKeyBase64`: the 32-byte key in base64 (blanks and line breaks around it ignored).
/// `signature`: the 64 signature bytes, raw or in base64 (blanks and line breaks ignored).
/// An empty or malformed key and a malformed signature give false.
bool verifySignature(const std::string& message, const std::string& signature, const std::string& publicKeyBase64);

/// What the signature of a release covers: "lunvera release\n", the version file's second line as read (without
/// its line end), "\n", and the 64-byte SHA-512 of the setup program. Binding the release time to the program's
/// bytes keeps an older signed setup program from passing under a newer version file.
std::string releaseMessage(const std::string& versionLine, const std::string& setupSha512);

/// The 64-byte SHA-512 of the file's bytes; "" when the file cannot be read.
std::string fileSha512(const std::string& filePath);

/// Whether `signature` (raw or base64, as for verifySignature) signs releaseMessage(versionLine, the SHA-512 of
/// the setup program) under the public key.
bool verifyReleaseSignature(const std::string& setupPath, const std::string& versionLine, const std::string& signature,
                            const std::string& publicKeyBase64);
