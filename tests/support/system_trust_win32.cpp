#include <windows.h>
// After windows.h: it needs its types.
#include <wincrypt.h>

#include <vector>

#include "support/files.h"
#include "system_trust.h"

SystemTrust::SystemTrust(const std::string& caFile) {
  const std::string pem = readFile(caFile);
  DWORD size = 0;
  if (!CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, nullptr, &size,
                            nullptr, nullptr))
    return;
  std::vector<BYTE> der(size);
  if (!CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, der.data(), &size,
                            nullptr, nullptr))
    return;
  const HCERTSTORE store = CertOpenSystemStoreW(0, L"ROOT");
  if (!store) return;
  PCCERT_CONTEXT added = nullptr;
  if (CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), size, CERT_STORE_ADD_NEW, &added))
    added_ = added;
  CertCloseStore(store, 0);
}

SystemTrust::~SystemTrust() {
  // Deleting frees the context too.
  if (added_) CertDeleteCertificateFromStore(static_cast<PCCERT_CONTEXT>(added_));
}
