// FreeTDS's configuration variable in the C runtime FreeTDS shares with the program (it reads it with _wgetenv),
// and Windows' trusted root certificates for its OpenSSL, which knows only files.
#include <windows.h>
// After windows.h: it needs its types.
#include <wincrypt.h>

#include <QByteArray>
#include <cstdlib>

#include "base/error.h"
#include "base/system_support.h"
#include "db/canteen_connection_system.h"

std::optional<std::string> swapFreeTdsConfigVariable(const std::optional<std::string>& value) {
  std::optional<std::string> before;
  if (const wchar_t* old = _wgetenv(L"FREETDSCONF")) before = narrow(old);
  _wputenv_s(L"FREETDSCONF", value ? wide(*value).c_str() : L"");
  return before;
}

std::optional<std::string> systemRootCertificates() {
  // The current user's view of the root store holds the computer's roots too (those a domain's policy adds
  // among them).
  const HCERTSTORE store = CertOpenSystemStoreW(0, L"ROOT");
  if (!store) throw AppError::fileOpen("ROOT", errnoOf(GetLastError()));
  std::string pem;
  for (PCCERT_CONTEXT cert = CertEnumCertificatesInStore(store, nullptr); cert;
       cert = CertEnumCertificatesInStore(store, cert)) {
    const QByteArray base64 =
        QByteArray(reinterpret_cast<const char*>(cert->pbCertEncoded), static_cast<int>(cert->cbCertEncoded))
            .toBase64();
    pem += "-----BEGIN CERTIFICATE-----\n";
    for (qsizetype at = 0; at < base64.size(); at += 64) pem += base64.mid(at, 64).toStdString() + "\n";
    pem += "-----END CERTIFICATE-----\n";
  }
  CertCloseStore(store, 0);
  return pem;
}

std::string tlsLibraryPath(const std::string& path) {
  const std::wstring text = wide(path);
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(size > 0 ? size : 0), '\0');
  if (size > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr, nullptr);
  return utf8;
}
