/*
 * Turns the outcome of a version check into the operator's message and a stop flag. For a newer
 * release, updateAnswer tests three things in turn and the first that fails picks the text:
 * whether the program updates itself, whether the settings hold a release key, and whether
 * installation was asked for. A connection error is built by three helpers. causeText words the
 * failure, connectionHint picks what to check from the same cause, and connectionErrorText joins
 * them under the address tried. Lines are parted by a carriage return.
 */
#include "app/run/update_answer.h"

#include "base/cp1250.h"
#include "base/platform.h"

namespace {

// The cause of a failed download in Czech; the transfer library's own words where it is none of the common ones.
std::string causeText(const DownloadFailure& failure) {
  using Cause = DownloadFailure::Cause;
  switch (failure.cause) {
    case Cause::HostNotFound:
      return cz("server nebyl nalezen (neznámé jméno serveru)");
    case Cause::Refused:
      return cz("server spojení odmítl nebo k němu nevede cesta");
    case Cause::TimedOut:
      return cz("server neodpověděl včas");
    case Cause::Status:
      // A 404 gets its own wording; any other status is named by its number, e.g. 503 ends the
      // text with "HTTP 503".
      if (failure.status == 404) return cz("soubor na serveru není (HTTP 404)");
      return cz("server odpověděl chybou HTTP ") + std::to_string(failure.status);
    case Cause::CutShort:
      return cz("přenos se přerušil, soubor nedošel celý");
    case Cause::TooLarge:
      return cz("soubor je větší, než program přijme");
    case Cause::Certificate:
      // Only certificate and storage failures add the library's own text, in parentheses, after
      // the Czech cause.
      return cz("zabezpečené spojení se nepodařilo, certifikát serveru nelze ověřit (") + failure.libraryText + ")";
    case Cause::NotStored:
      return cz("stažený soubor nelze uložit (") + failure.libraryText + ")";
    case Cause::Other:
    case Cause::None:
      break;
  }
  // Other, None and any unlisted cause fall through to the library's own text as it stands, which
  // may be empty.
  return failure.libraryText;
}

// What to check after a failed download: the server's address in the settings and the way to it, the transfer,
// or the program folder.
std::string connectionHint(const UpdateFound& found, const UpdateContext& context, const std::string& settingsFile) {
  using Cause = DownloadFailure::Cause;
  const std::string settingsPath = pathText(settingsFile);
  switch (found.failure.cause) {
    // These three causes share one hint about a slow line or server that does not name the
    // settings file.
    case Cause::TimedOut:
    case Cause::CutShort:
    case Cause::TooLarge:
      return cz(
          "Linka nebo server jsou pomalé nebo nedostupné: zkuste to později. Opakuje-li se to, zkontrolujte "
          "připojení k internetu a nastavení proxy, nebo to oznamte dodavateli programu.");
    case Cause::Status:
      return cz("Zkontrolujte adresu serveru aktualizací: klíč Host v oddílu [Update] souboru nastavení\r") +
             settingsPath + cz("\rJe-li správná, zkuste to později; opakuje-li se to, oznamte to dodavateli programu.");
    case Cause::Certificate:
      return cz("Zkontrolujte klíče Host a SslCa v oddílu [Update] souboru nastavení\r") + settingsPath +
             cz("\rJsou-li správné, oznamte to dodavateli programu.");
    case Cause::NotStored: {
      std::string folder = context.programDirectory;
      // A trailing slash or backslash is dropped before showing, e.g. "/opt/app/" becomes
      // "/opt/app"; the size check keeps a lone "/" intact.
      if (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
      return cz("Složka\r") + pathText(folder) + cz("\rmusí existovat a program do ní musí smět zapisovat.");
    }
    default:
      break;
  }
  // Every other cause, HostNotFound, Refused, Other and None among them, gets the address check
  // followed by the connection and proxy check.
  return cz("Zkontrolujte adresu serveru aktualizací: klíč Host v oddílu [Update] souboru nastavení\r") + settingsPath +
         cz("\rJe-li správná, zkontrolujte připojení k internetu a nastavení proxy, nebo to zkuste později.");
}

// "Chyba připojení." and below it the address tried, the cause and what to check.
std::string connectionErrorText(const UpdateFound& found, const UpdateContext& context,
                                const std::string& settingsFile) {
  std::string cause = causeText(found.failure);
  // A full stop is added unless the cause already ends with one; an empty cause stays empty.
  if (!cause.empty() && cause.back() != '.') cause += '.';
  return cz("Chyba připojení.\rAdresa: ") + found.failedAddress + cz("\rPříčina: ") + cause + "\r" +
         connectionHint(found, context, settingsFile);
}

// A copy without a release key can verify no setup program: it says so and whom to ask.
std::string noReleaseKeyText() {
  return cz("Tato instalace programu se nemůže sama aktualizovat: nemá klíč k ověření podpisu nových verzí.") + "\r" +
         cz("Novou verzi vám dodá dodavatel programu; obraťte se na něj.");
}

}  // namespace

std::string updateWorkingText() { return cz("Kontrola nové verze"); }

UpdateAnswer updateAnswer(const UpdateFound& found, const UpdateContext& context, const std::string& settingsFile,
                          bool install) {
  // NotNewer and any value without a case end at the closing "no new version" text.
  switch (found.check) {
    case VersionCheck::Newer: {
      const std::string newer = cz("Je k dispozici nová verze programu.") + "\r";
      // A packaged install is pointed to its package manager before the release key is even looked
      // at.
      if (!context.selfUpdate)
        return {newer + cz("Program je nainstalován z balíčku: aktualizujte balíček lunvera správcem balíčků."), false};
      if (!hasReleaseKey(context.settings)) return {newer + noReleaseKeyText(), false};
      if (!install)
        return {newer + cz("Nainstalujete ji příkazem lunvera check-update --install nebo tlačítkem „kontrola nové "
                           "verze“ v okně programu."),
                false};
      // Reached only when the program updates itself, has a release key and install is set.
      return {cz("Nyní bude aktualizován program.") + "\r" + cz("Bude proveden restart programu!"), false};
    }
    case VersionCheck::ConnectionError:
      // These three outcomes are the only answers returned with the stop flag set.
      return {connectionErrorText(found, context, settingsFile), true};
    case VersionCheck::BadSignature:
      return {badSignatureText(), true};
    case VersionCheck::NoReleaseKey:
      return {noReleaseKeyText(), true};
    case VersionCheck::NotNewer:
      break;
  }
  return {cz("Není nová verze."), false};
}

std::string badSignatureText() {
  return cz("Stažená nová verze není správně podepsána, proto nebyla nainstalována.") + "\r" +
         cz("Program zůstává v dosavadní verzi; oznamte to dodavateli programu.");
}
