/*
 * Checks release signatures with libsodium. verifyReleaseSignature hashes the setup program with
 * fileSha512 and wraps the hash in releaseMessage. It then hands that message to verifySignature,
 * which decodes the base64 key and, unless given raw, the signature before the detached Ed25519
 * check. Every entry point that uses the library first calls sodium_init, so callers need no setup
 * of their own.
 */
#include "update/signature.h"

#include <sodium.h>

#include <fstream>
#include <iterator>
#include <optional>

namespace {

// Decodes standard base64 (with or without padding) into exactly `size` bytes; blanks and line breaks ignored.
std::optional<std::string> decodeBase64(const std::string& text, size_t size) {
  // The padded form is tried first, then the unpadded one. A result is taken only when the whole
  // text was consumed and exactly `size` bytes came out. For example, a 32-byte key is 44
  // characters padded or 43 unpadded.
  for (int variant : {sodium_base64_VARIANT_ORIGINAL, sodium_base64_VARIANT_ORIGINAL_NO_PADDING}) {
    std::string out(size + 1, '\0');  // one spare byte: a longer value must not decode
    size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), " \t\r\n",
                          &length, &end, variant) == 0 &&
        end == text.data() + text.size() && length == size) {
      out.resize(size);
      return out;
    }
  }
  return std::nullopt;
}

}  // namespace

bool verifySignature(const std::string& message, const std::string& signature, const std::string& publicKeyBase64) {
  // sodium_init reports an earlier initialisation as success, so only a negative result stops the
  // check.
  if (sodium_init() < 0) return false;
  const auto key = decodeBase64(publicKeyBase64, crypto_sign_PUBLICKEYBYTES);
  if (!key) return false;
  std::optional<std::string> sig;
  // Exactly 64 bytes is taken as a raw signature; any other length must be base64, which for 64
  // bytes is 88 characters padded.
  if (signature.size() == crypto_sign_BYTES)
    sig = signature;
  else
    sig = decodeBase64(signature, crypto_sign_BYTES);
  if (!sig) return false;
  return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig->data()),
                                     reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                     reinterpret_cast<const unsigned char*>(key->data())) == 0;
}

std::string releaseMessage(const std::string& versionLine, const std::string& setupSha512) {
  // The hash goes in as its 64 raw bytes, not as hex text.
  return "lunvera release\n" + versionLine + "\n" + setupSha512;
}

std::string fileSha512(const std::string& filePath) {
  if (sodium_init() < 0) return "";
  std::ifstream in(filePath, std::ios::binary);
  if (!in) return "";
  crypto_hash_sha512_state state;
  crypto_hash_sha512_init(&state);
  char buffer[64 * 1024];
  // A full chunk or a last partial chunk (gcount above zero) is hashed; the loop ends at end of
  // file with nothing read.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
    crypto_hash_sha512_update(&state, reinterpret_cast<const unsigned char*>(buffer),
                              static_cast<unsigned long long>(in.gcount()));
  // bad() tells a read error from a normal end of file; an empty file still gives a 64-byte hash.
  if (in.bad()) return "";
  std::string hash(crypto_hash_sha512_BYTES, '\0');
  crypto_hash_sha512_final(&state, reinterpret_cast<unsigned char*>(hash.data()));
  return hash;
}

bool verifyReleaseSignature(const std::string& setupPath, const std::string& versionLine, const std::string& signature,
                            const std::string& publicKeyBase64) {
  const std::string hash = fileSha512(setupPath);
  // Only an unreadable file yields an empty hash, and that fails the check before any signature
  // work.
  if (hash.empty()) return false;
  return verifySignature(releaseMessage(versionLine, hash), signature, publicKeyBase64);
}
