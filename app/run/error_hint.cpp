/*
 * Turns an AppError into Czech texts for the office: errorHeadline says which database failed and
 * how, and errorHint says what to check in the settings file, or which file or folder is at fault.
 * Both take their wording from the error's origin, web or canteen database through DatabaseWords,
 * and a TLS failure takes precedence over the cause. Patterns are UTF-8, converted by cz() and
 * filled with Windows-1250 values. The headline is empty for any origin but a database, and the
 * hint is empty for an unknown origin.
 */
#include "app/run/error_hint.h"

#include "base/cp1250.h"
#include "base/platform.h"

namespace {

// Replaces each "{}" of the Czech UTF-8 pattern, in order, by the next Windows-1250 value.
std::string fill(const char* utf8Pattern, std::initializer_list<std::string> values) {
  // `from` moves past each inserted value, so a "{}" inside a value is left alone: "{} {}" with
  // "a{}" and "b" gives "a{} b". Extra values are dropped and extra "{}" are kept.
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
  // The database name in Czech quotes, then "na" and host:port.
  return cz("„") + origin.database + cz("“ na ") + origin.host + ":" + std::to_string(origin.port);
}

// The words a database's hints use: its name in the sentence, its settings section and keys, whom to ask.
struct DatabaseWords {
  const char* name;       // "Webová databáze"
  const char* section;    // "[Web]"
  const char* address;    // "Host a Port"
  const char* login;      // "User, Password a Database"
  const char* admin;      // who runs the server
  const char* statement;  // whom to send a statement's error
};

const DatabaseWords webWords{"Webová databáze",
                             "[Web]",
                             "Host a Port",
                             "User, Password a Database",
                             "správce webového serveru (poskytovatele služby)",
                             "správci webové databáze (poskytovateli služby)"};
const DatabaseWords canteenWords{"Databáze jídelny",
                                 "[LogONms]",
                                 "IP a SQLport",
                                 "User, Password a Database",
                                 "správce serveru jídelny",
                                 "správci databáze jídelny (dodavateli programu jídelny)"};

}  // namespace

std::string errorHeadline(const AppError& error) {
  const ErrorOrigin& origin = error.origin();
  // File errors and unknown origins have no headline, so the caller gets an empty string.
  if (origin.kind != ErrorOrigin::Kind::WebDatabase && origin.kind != ErrorOrigin::Kind::CanteenDatabase) return "";
  const DatabaseWords& w = origin.kind == ErrorOrigin::Kind::WebDatabase ? webWords : canteenWords;
  // A TLS failure is named as such, whatever the cause.
  if (origin.tls) return fill("{} {} odmítla zabezpečené připojení.", {cz(w.name), where(origin)});
  switch (error.cause()) {
    case ErrorCause::Unreachable:
      return fill("{} {} není dostupná: spojení se nepodařilo navázat nebo se přerušilo.", {cz(w.name), where(origin)});
    case ErrorCause::LoginRefused:
      return fill("{} {} odmítla přihlášení.", {cz(w.name), where(origin)});
    case ErrorCause::TimedOut: {
      // The limit is the one for the phase that timed out: with a connect timeout of 15 the
      // sentence ends "do 15 s.", while 0 or less (no limit) leaves the number out.
      const int limit = origin.connecting ? origin.connectTimeout : origin.statementTimeout;
      if (limit <= 0) return fill("{} {} neodpověděla včas.", {cz(w.name), where(origin)});
      return fill("{} {} neodpověděla do {} s.", {cz(w.name), where(origin), std::to_string(limit)});
    }
    case ErrorCause::Statement:
      return fill("{} {} odmítla provést příkaz.", {cz(w.name), where(origin)});
    case ErrorCause::Unknown:
      break;
  }
  // ErrorCause::Unknown, and any cause not handled above, gets the general sentence.
  return fill("{} {} ohlásila chybu.", {cz(w.name), where(origin)});
}

namespace {

// The hint for an error of a database (`error`'s origin), the settings file's path as the hint shows it.
std::string databaseHint(const AppError& error, const std::string& settingsPath) {
  const ErrorOrigin& origin = error.origin();
  const DatabaseWords& w = origin.kind == ErrorOrigin::Kind::WebDatabase ? webWords : canteenWords;
  // Each TLS hint names the address key of its own section: Host for the web, IP for the canteen.
  if (origin.tls && origin.kind == ErrorOrigin::Kind::WebDatabase)
    return fill(
        "Zabezpečené připojení k webové databázi {} se nezdařilo (server nenabízí TLS nebo jeho certifikát nelze "
        "ověřit): zkontrolujte klíče SslMode, SslCa a Host v oddílu [Web] souboru nastavení\n{}",
        {where(origin), settingsPath});
  if (origin.tls)
    return fill(
        "Zabezpečené připojení k databázi jídelny {} se nezdařilo (server nenabízí šifrování nebo jeho "
        "certifikát nelze ověřit): zkontrolujte klíče SslMode, SslCa a IP v oddílu [LogONms] souboru nastavení\n{}",
        {where(origin), settingsPath});
  switch (error.cause()) {
    case ErrorCause::Unreachable:
      return fill(
          "Zkontrolujte adresu serveru: klíče {} v oddílu {} souboru nastavení\n{}\nJe-li správná, server neběží "
          "nebo k němu nevede spojení: zkuste to později, nebo se obraťte na {}.",
          {cz(w.address), w.section, settingsPath, cz(w.admin)});
    case ErrorCause::LoginRefused:
      return fill("Zkontrolujte přihlašovací údaje: klíče {} v oddílu {} souboru nastavení\n{}",
                  {cz(w.login), w.section, settingsPath});
    case ErrorCause::TimedOut:
      // What to check first; raising the limit only helps a server that answers, slowly.
      if (origin.connecting)
        return fill(
            "Zkontrolujte nejprve, že server běží a že k němu z tohoto počítače vede spojení, a jeho adresu: klíče {} "
            "v oddílu {} souboru nastavení\n{}\nPotom to zkuste znovu. Odpovídá-li server jen pomalu (pomalá linka), "
            "prodlužte limit klíčem ConnectTimeout v oddílu {}; nepomůže-li to, obraťte se na {}.",
            {cz(w.address), w.section, settingsPath, w.section, cz(w.admin)});
      // A timeout after connecting points to StatementTimeout rather than to the server address.
      return fill(
          "Zkontrolujte nejprve, že server běží a že k němu z tohoto počítače vede spojení, potom to zkuste znovu. "
          "Odpovídá-li server jen pomalu (mnoho dat, pomalá linka, jiná práce serveru), prodlužte limit klíčem "
          "StatementTimeout v oddílu {} souboru nastavení\n{}\nnepomůže-li to, obraťte se na {}.",
          {w.section, settingsPath, cz(w.admin)});
    case ErrorCause::Statement:
      // After a refused statement, the hint tells what each operation has left behind and whom to
      // send the error text.
      return fill(
          "Co zůstalo: příjem změn předá jídelně všechny změny, nebo žádnou, a na internetu je označí jako "
          "přečtené až potom; odesílání ponechá hotové etapy na internetu a etapu s chybou odešle příště znovu; "
          "nastavení se nezapíše. Pošlete text chyby {}.",
          {cz(w.statement)});
    case ErrorCause::Unknown:
      break;
  }
  // For an unknown cause, a failure while connecting names both the address and the login keys,
  // and a later failure only the address keys.
  return origin.connecting ? fill("Připojení se nezdařilo: zkontrolujte klíče {}, {} v oddílu {} souboru nastavení\n{}",
                                  {cz(w.address), cz(w.login), w.section, settingsPath})
                           : fill("Zkontrolujte klíče {} v oddílu {} souboru nastavení\n{}",
                                  {cz(w.address), w.section, settingsPath});
}

// The hint for a file error: the file that cannot be read, or the folder that cannot be written.
std::string fileHint(const ErrorOrigin& origin) {
  // A read error names the file itself, a write error the folder the file should go into.
  if (!origin.writing)
    return fill("Soubor\n{}\nnelze číst: zkontrolujte, že existuje a program ho smí číst.", {pathText(origin.path)});
  const size_t separator = origin.path.find_last_of(kPathSeparators);
  // The folder is the path before its last separator, so "/var/x.tsv" gives "/var"; with no
  // separator the folder is empty before pathText, and an empty folder text is shown as "/".
  const std::string folder = pathText(separator == std::string::npos ? "" : origin.path.substr(0, separator));
  return fill("Složka\n{}\nmusí existovat a program do ní musí smět zapisovat.", {folder.empty() ? "/" : folder});
}

}  // namespace

std::string errorHint(const AppError& error, const std::string& settingsFile) {
  switch (error.origin().kind) {
    case ErrorOrigin::Kind::WebDatabase:
    case ErrorOrigin::Kind::CanteenDatabase:
      // The hint is Windows-1250 like every text shown, whatever the system's paths are in.
      return databaseHint(error, pathText(settingsFile));
    case ErrorOrigin::Kind::File:
      return fileHint(error.origin());
    // An unknown origin has nothing to point to, so there is no hint.
    case ErrorOrigin::Kind::Unknown:
      break;
  }
  return "";
}
