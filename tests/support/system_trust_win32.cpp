#include <windows.h>
// After windows.h: it needs its types.
#include <wincrypt.h>

#include "support/files.h"
#include "system_trust.h"

// The store is closed after each change: Wine writes a store to the registry only then, and the program reads it
// from there.
SystemTrust::SystemTrust(const std::string& caFile) {
  const std::string pem = readFile(caFile);
  DWORD size = 0;
  if (!CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, nullptr, &size,
                            nullptr, nullptr))
    return;
  certificate_.resize(size);
  if (!CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, certificate_.data(),
                            &size, nullptr, nullptr))
    return;
  const HCERTSTORE store = CertOpenSystemStoreW(0, L"ROOT");
  if (!store) return;
  trusted_ = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, certificate_.data(), size, CERT_STORE_ADD_NEW,
                                              nullptr);
  CertCloseStore(store, 0);
}

SystemTrust::~SystemTrust() {
  if (!trusted_) return;
  const HCERTSTORE store = CertOpenSystemStoreW(0, L"ROOT");
  if (!store) return;
  const PCCERT_CONTEXT ours =
      CertCreateCertificateContext(X509_ASN_ENCODING, certificate_.data(), static_cast<DWORD>(certificate_.size()));
  if (ours) {
    // Deleting frees the context found.
    if (const PCCERT_CONTEXT found =
            CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, ours, nullptr))
      CertDeleteCertificateFromStore(found);
    CertFreeCertificateContext(ours);
  }
  CertCloseStore(store, 0);
}
