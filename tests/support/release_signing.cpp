/*
 * Wraps libsodium for tests that sign releases: a fresh Ed25519 key pair, detached signatures over
 * any bytes, and the release message built from a version line and the SHA-512 of a setup program.
 */
#include "support/release_signing.h"

#include <sodium.h>

std::string base64(const std::string& bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  // sodium_base64_ENCODED_LEN counts the terminating zero that sodium_bin2base64 writes, so the
  // last byte is cut off: three input bytes give a length of 5 and a text of 4 characters.
  out.resize(out.size() - 1);
  return out;
}

std::string signWith(const std::string& secretKey, const std::string& message) {
  // A detached Ed25519 signature is always crypto_sign_BYTES long, so its length output is not
  // asked for; secretKey must hold at least crypto_sign_SECRETKEYBYTES bytes, as that many are
  // read from it.
  std::string sig(crypto_sign_BYTES, '\0');
  crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                       reinterpret_cast<const unsigned char*>(secretKey.data()));
  return sig;
}

std::string releaseSignature(const std::string& secretKey, const std::string& versionLine, const std::string& setup) {
  std::string hash(crypto_hash_sha512_BYTES, '\0');
  crypto_hash_sha512(reinterpret_cast<unsigned char*>(hash.data()),
                     reinterpret_cast<const unsigned char*>(setup.data()), setup.size());
  // The hash goes in as 64 raw bytes, not as text, and no line feed follows it.
  return signWith(secretKey, "lunvera release\n" + versionLine + "\n" + hash);
}

SigningKeys::SigningKeys() : publicKey(crypto_sign_PUBLICKEYBYTES, '\0'), secretKey(crypto_sign_SECRETKEYBYTES, '\0') {
  crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                      reinterpret_cast<unsigned char*>(secretKey.data()));
}
