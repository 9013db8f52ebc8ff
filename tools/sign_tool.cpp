// Signs releases (and the demo's and the tests' own): Ed25519 detached signatures that the version check verifies
// with the release key, the public key built into the program or written in section [Update].
//   sign-tool keygen SECRET_FILE                        writes a new secret key and prints the public key in base64
//   sign-tool sign SECRET_FILE SETUP_FILE VERSION_FILE  writes SETUP_FILE.sig (the 64 signature bytes) over the
//                                                       version file's second line and the setup program's SHA-512
#include <sodium.h>

#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/whole_file.h"
#include "update/signature.h"

namespace {
void writeAll(const std::string& path, const unsigned char* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) throw std::runtime_error("cannot write " + path);
}
}  // namespace

int main(int argc, char** argv) try {
  if (sodium_init() < 0) return 1;
  const std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "keygen" && argc == 3) {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    writeAll(argv[2], sk, sizeof sk);
    char b64[sodium_base64_ENCODED_LEN(crypto_sign_PUBLICKEYBYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(b64, sizeof b64, pk, sizeof pk, sodium_base64_VARIANT_ORIGINAL);
    std::cout << b64 << "\n";
    return 0;
  }
  if (cmd == "sign" && argc == 5) {
    const std::optional<std::string> sk = tryReadWholeFile(argv[2]);
    if (!sk) throw std::runtime_error(std::string("cannot read ") + argv[2]);
    if (sk->size() != crypto_sign_SECRETKEYBYTES) throw std::runtime_error("not a secret key");
    const std::string hash = fileSha512(argv[3]);
    if (hash.empty()) throw std::runtime_error(std::string("cannot read ") + argv[3]);
    // The line as the version check reads it.
    const std::vector<std::string> lines = loadLines(argv[4]);
    if (lines.size() < 2) throw std::runtime_error(std::string("no release line in ") + argv[4]);
    const std::string message = releaseMessage(lines[1], hash);
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         reinterpret_cast<const unsigned char*>(sk->data()));
    writeAll(std::string(argv[3]) + ".sig", sig, sizeof sig);
    return 0;
  }
  std::cerr << "usage: sign-tool keygen SECRET_FILE | sign-tool sign SECRET_FILE SETUP_FILE VERSION_FILE\n";
  return 2;
} catch (const std::exception& e) {
  std::cerr << "sign-tool: " << e.what() << "\n";
  return 1;
}
