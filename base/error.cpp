#include "base/error.h"

#include <cstdio>
#include <cstring>

#include "base/cp1250.h"
#include "base/platform.h"
#include "base/text_utils.h"

AppError AppError::sql(std::string_view serverText) {
  return AppError("SQL Error: " + std::string(trimSet(serverText)));
}

AppError AppError::cannotConnect() { return AppError("Cannot connect to SQL server"); }

AppError AppError::canteen(std::string message) { return AppError(std::move(message)); }

AppError AppError::fieldNotFound(std::string_view component, std::string_view field) {
  return AppError(std::string(component) + ": Field '" + std::string(field) + "' not found");
}

AppError AppError::file(std::string message, std::string_view fileName, bool writing) {
  AppError error(std::move(message));
  error.origin_.kind = ErrorOrigin::Kind::File;
  error.origin_.writing = writing;
  error.origin_.path = fullPath(std::string(fileName));
  return error;
}

AppError AppError::fileCreate(std::string_view fileName, int errnoValue) {
  return file("Cannot create file \"" + std::string(fileName) + "\". " + std::strerror(errnoValue), fileName, true);
}

AppError AppError::fileOpen(std::string_view fileName, int errnoValue) {
  return file("Cannot open file \"" + std::string(fileName) + "\". " + std::strerror(errnoValue), fileName, false);
}

AppError AppError::listIndex(int index) { return AppError("List index out of bounds (" + std::to_string(index) + ")"); }

AppError AppError::settingsFileMissing(const std::vector<std::string>& places) {
  // Each path on a line of its own, so that a box never breaks it.
  if (places.size() == 1) return AppError(cz("Soubor nastavení\n") + pathText(places.front()) + cz("\nneexistuje."));
  std::string message = cz("Soubor nastavení nebyl nalezen na žádném z těchto míst:");
  for (const std::string& place : places) message += "\n" + pathText(place);
  return AppError(message + "\n" + cz("Vytvořte jej na jednom z nich; platí první nalezený."));
}

AppError AppError::rowTooLong(std::string_view stage, unsigned long long limit) {
  return AppError(cz("Etapa \"") + std::string(stage) +
                  cz("\": jeden řádek je delší, než webový server přijme v jednom příkazu (max_allowed_packet = ") +
                  std::to_string(limit) + cz(" bajtů)."));
}

AppError AppError::settings(std::string message) { return AppError(std::move(message)); }
AppError AppError::unknownSchool(std::string_view ico, const std::string& settingsFile) {
  std::string message = cz("Webová databáze nezná školu s IČO ") + std::string(ico) +
                        cz(": tabulka skola pro ni nemá řádek. Nic nebylo zapsáno ani odesláno.\n");
  if (settingsFile.empty())
    message += cz("Zkontrolujte IČO školy: klíč ICO v oddílu [LogONms] souboru nastavení.");
  else
    message += cz("Zkontrolujte IČO školy: klíč ICO v oddílu [LogONms] souboru nastavení\n") + pathText(settingsFile);
  return AppError(message + "\n" +
                  cz("Je-li IČO správné, školu do webové databáze zaregistruje provozovatel webové služby: "
                     "obraťte se na něj."));
}
AppError AppError::invalidInput(std::string message) { return AppError(std::move(message)); }
AppError AppError::runInProgress(std::string_view ico, std::string_view webHost, int webPort,
                                 std::string_view webDatabase) {
  return AppError(cz("Přenos školy ") + std::string(ico) + cz(" do webové databáze „") + std::string(webDatabase) +
                  cz("“ na ") + std::string(webHost) + ":" + std::to_string(webPort) +
                  cz(" už běží jinde. Počkejte, až skončí, a spusťte ho znovu."));
}

std::string misfitLines(const std::vector<Misfit>& misfits) {
  std::string lines;
  for (const Misfit& m : misfits)
    lines += "\n" + m.row + cz(": sloupec ") + m.column + cz(" pojme ") + std::to_string(m.width) +
             cz(" znaků, hodnota jich má ") + std::to_string(m.length);
  return lines;
}

std::string lostCharacterLines(const std::vector<LostCharacter>& lost) {
  std::string lines;
  for (const LostCharacter& l : lost) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(l.codePoint));
    lines += "\n" + l.row + cz(": sloupec ") + l.column + ", " + std::to_string(l.place) + cz(". znak (") + code + ")";
  }
  return lines;
}

AppError AppError::changesDoNotFit(std::string_view view, const std::vector<Misfit>& misfits,
                                   const std::vector<LostCharacter>& lost) {
  const std::string lostSentence =
      cz("obsahují znak, který v kódování Windows-1250, v němž program zapisuje do databáze stravného, není; "
         "databáze by místo něj dostala „?“:");
  std::string text = cz("Změny z internetu nelze zapsat do databáze stravného: tyto texty ");
  if (!misfits.empty()) {
    text += cz("jsou delší, než pojmou sloupce pohledu ") + std::string(view) + ":" + misfitLines(misfits);
    if (!lost.empty()) text += "\n" + cz("Tyto texty ") + lostSentence + lostCharacterLines(lost);
  } else {
    text += lostSentence + lostCharacterLines(lost);
  }
  text += "\n" + cz("Nic nebylo zapsáno a všechny změny zůstávají na webu nepřečtené. Texty změn opraví "
                    "provozovatel webové služby");
  text += misfits.empty() ? "" : cz(", šířku sloupců dodavatel programu stravného");
  return AppError(text + cz("; potom spusťte import znovu."));
}

AppError AppError::stageDoesNotFit(std::string_view stage, std::string_view table, const std::vector<Misfit>& misfits) {
  return AppError(cz("Etapa \"") + std::string(stage) +
                  cz("\": tyto texty ze stravného jsou delší, než pojmou sloupce "
                     "webové tabulky ") +
                  std::string(table) + ":" + misfitLines(misfits) + "\n" +
                  cz("Z této etapy nebylo na web nic odesláno. Texty zkraťte v programu stravného, nebo ať "
                     "provozovatel webové služby rozšíří sloupce; potom spusťte odeslání znovu."));
}

AppError AppError::importNotTaken(const AppError& cause) {
  AppError error(cause.message_ + "\n" +
                 cz("Odpověď databáze stravného na zápis změn se ztratila. Po novém spojení import ověřil, že změny "
                    "v pohledu dba.kqzmeny nejsou: databáze stravného je nepřevzala, na webu zůstávají nepřečtené a "
                    "příští import je zapíše."));
  error.origin_ = cause.origin_;
  return error;
}

AppError AppError::importNothingWritten(const AppError& cause) {
  AppError error(cause.message_ + "\n" +
                 cz("Do databáze stravného se nic nezapsalo: změny zůstávají na webu nepřečtené a příští import je "
                    "zapíše. Protokol izmeny.txt je dál ten z posledního importu, který se zapsal."));
  error.origin_ = cause.origin_;
  error.cause_ = cause.cause_;
  return error;
}

AppError AppError::importWrittenNotStamped(const AppError& cause) {
  AppError error(
      cause.message_ + "\n" +
      cz("Změny jsou zapsané v databázi stravného, web je ale možná neoznačil jako přečtené. Příští import "
         "to ověří a podruhé je nezapíše. Protokol izmeny.txt je dál ten z posledního dokončeného importu."));
  error.origin_ = cause.origin_;
  error.cause_ = cause.cause_;
  return error;
}

namespace {

// What to check before importing again when the canteen may hold changes the web counts unread.
std::string answerLostAdvice() {
  return cz(
      "Odpověď databáze stravného na zápis změn se ztratila: změny v ní už mohou být, ale na webu "
      "zůstávají nepřečtené. Než spustíte import znovu, zkontrolujte v programu stravného (pohled "
      "dba.kqzmeny), zda v něm změny z protokolu izmeny.txt už jsou; pokud ano, import znovu "
      "nespouštějte (zapsal by je podruhé) a požádejte provozovatele webové služby, ať je označí "
      "jako přečtené.");
}

}  // namespace

AppError AppError::importAnswerLost(const AppError& cause) {
  AppError error(cause.message_ + "\n" + answerLostAdvice());
  error.origin_ = cause.origin_;
  return error;
}

AppError AppError::importAnswerLost() { return AppError(answerLostAdvice()); }
