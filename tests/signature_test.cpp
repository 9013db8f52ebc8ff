// Detached Ed25519 signatures as the provider publishes them: raw or base64, checked against a base64 key.
#include "update/signature.h"

#include <gtest/gtest.h>
#include <sodium.h>

using namespace std::string_literals;

namespace {

// libsodium's ENCODED_LEN counts the terminating NUL that the encoder writes, so the string is
// sized to hold it and then shortened by one.
std::string base64(const std::string& bytes, int variant = sodium_base64_VARIANT_ORIGINAL) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    variant);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

// Each KeyPair is a fresh random Ed25519 pair, so key and other differ.
struct KeyPair {
  std::string publicKey, secretKey;
  KeyPair() : publicKey(crypto_sign_PUBLICKEYBYTES, '\0'), secretKey(crypto_sign_SECRETKEYBYTES, '\0') {
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                        reinterpret_cast<unsigned char*>(secretKey.data()));
  }
  // A detached signature is crypto_sign_BYTES (64) bytes long; the signature-length output is not
  // needed and is passed as null.
  std::string sign(const std::string& message) const {
    std::string sig(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         reinterpret_cast<const unsigned char*>(secretKey.data()));
    return sig;
  }
};

TEST(SignatureTest, AcceptsOnlyTheKeysSignatureOfTheseBytes) {
  // libsodium must be initialised before keys are made; sodium_init returns -1 only on failure.
  ASSERT_GE(sodium_init(), 0);
  const KeyPair key, other;
  // The s suffix keeps the embedded NUL and everything after it, so the signature covers raw
  // bytes, CR LF included.
  const std::string message = "#!/bin/sh\r\n\0setup"s;
  const std::string sig = key.sign(message);
  const std::string pk = base64(key.publicKey);
  struct Case {
    const char* name;
    std::string message, signature, publicKey;
    bool valid;
  };
  // Signatures are accepted raw, or in base64 with or without padding or a trailing line end, and
  // the key may carry surrounding blanks. A 63-byte signature, one byte short of 64, fails both
  // raw and encoded.
  const Case cases[] = {
      {"raw signature", message, sig, pk, true},
      {"base64 signature", message, base64(sig), pk, true},
      {"base64 signature with line end", message, base64(sig) + "\r\n", pk, true},
      {"base64 signature without padding", message, base64(sig, sodium_base64_VARIANT_ORIGINAL_NO_PADDING), pk, true},
      {"key with blanks around", message, sig, " " + pk + "\n", true},
      {"changed message", message + "x", sig, pk, false},
      {"other key", message, sig, base64(other.publicKey), false},
      {"other key's signature", message, other.sign(message), pk, false},
      {"no key", message, sig, "", false},
      {"malformed key", message, sig, "not a key", false},
      {"key too long", message, sig, base64(key.publicKey + "x"), false},
      {"no signature", message, "", pk, false},
      {"short signature", message, sig.substr(0, 63), pk, false},
      {"base64 of a short signature", message, base64(sig.substr(0, 63)), pk, false},
  };
  for (const auto& c : cases) EXPECT_EQ(verifySignature(c.message, c.signature, c.publicKey), c.valid) << c.name;
}

}  // namespace
