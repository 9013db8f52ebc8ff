#include "app/run/error_hint.h"

#include <filesystem>

#include "base/cp1250.h"

namespace {

// Replaces each "{}" of the Czech UTF-8 pattern, in order, by the next Windows-1250 value.
std::string fill(const char* utf8Pattern, std::initializer_list<std::string> values) {
  std::string text = cz(utf8Pattern);
  std::size_t from = 0;
  for (const std::string& value : values) {
    const std::size_t at = text.find("{}", from);
    if (at == std::string::npos) break;
    text.replace(at, 2, value);
    from = at + value.size();
  }
  return text;
}

std::string where(const ErrorOrigin& origin) {
  return cz("„") + origin.database + cz("“ na ") + origin.host + ":" + std::to_string(origin.port);
}

}  // namespace

std::string errorHint(const AppError& error, const std::string& settingsFile) {
  // Paths come from the operating system in UTF-8; the hint is Windows-1250 like every text shown.
  const std::string settingsPath = cp1250FromUtf8(settingsFile);
  const ErrorOrigin& origin = error.origin();
  switch (origin.kind) {
    case ErrorOrigin::Kind::WebDatabase:
      if (origin.tls)
        return fill(
            "Zabezpečené připojení k webové databázi {} se nezdařilo (server nenabízí TLS nebo jeho certifikát nelze "
            "ověřit): zkontrolujte klíče SslMode, SslCa a Host v oddílu [Web] souboru {}.",
            {where(origin), settingsPath});
      return origin.connecting
                 ? fill(
                       "Připojení k webové databázi {} se nezdařilo: zkontrolujte klíče Host, Port, User, Password a "
                       "Database v oddílu [Web] souboru {}.",
                       {where(origin), settingsPath})
                 : fill("Chybu ohlásila webová databáze {} (klíče Host, Port a Database v oddílu [Web] souboru {}).",
                        {where(origin), settingsPath});
    case ErrorOrigin::Kind::CanteenDatabase:
      return origin.connecting
                 ? fill(
                       "Připojení k databázi stravného {} se nezdařilo: zkontrolujte klíče IP, SQLport, User, "
                       "Password a Database v oddílu [LogONms] souboru {}.",
                       {where(origin), settingsPath})
                 : fill(
                       "Chybu ohlásila databáze stravného {} (klíče IP, SQLport a Database v oddílu [LogONms] "
                       "souboru {}).",
                       {where(origin), settingsPath});
    case ErrorOrigin::Kind::File: {
      if (!origin.writing)
        return fill("Soubor {} nelze číst: zkontrolujte, že existuje a program ho smí číst.",
                    {cp1250FromUtf8(origin.path)});
      const std::string folder = cp1250FromUtf8(std::filesystem::path(origin.path).parent_path().string());
      return fill("Složka {} musí existovat a program do ní musí smět zapisovat.", {folder.empty() ? "/" : folder});
    }
    case ErrorOrigin::Kind::Unknown:
      break;
  }
  return "";
}
