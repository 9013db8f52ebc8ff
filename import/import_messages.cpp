/*
 * Builds the Czech texts that the change import shows the operator, each converted through cz().
 * The error factories wrap them in AppError: operation() for a text that stands alone, and
 * explained() or noted() to add a text to the cause the caller passes in. The two importAnswerLost
 * overloads share one advice text from answerLostAdvice. The recordFault... clauses are meant to
 * be placed inside recordUnusable's sentence. lostCharacterLines also feeds changesDoNotFit.
 */
#include "import/import_messages.h"

#include <cstdio>

#include "base/cp1250.h"
#include "base/platform.h"

std::string lostCharacterLines(const std::vector<LostCharacter>& lost) {
  std::string lines;
  for (const LostCharacter& l : lost) {
    char code[16];
    // "%04X" pads to at least four upper-case hex digits, so code point 0x3A9 gives "U+03A9" and
    // 0x1F600 gives "U+1F600". The largest char32_t, "U+FFFFFFFF", is 10 characters, which fits
    // the 16-byte buffer.
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(l.codePoint));
    // Each entry starts with a line feed, not ends with one. The result can therefore follow a ":"
    // directly, and an empty vector gives "".
    lines += "\n" + l.row + cz(": sloupec ") + l.column + ", " + std::to_string(l.place) + cz(". znak (") + code + ")";
  }
  return lines;
}

AppError changesDoNotFit(std::string_view view, const std::vector<Misfit>& misfits,
                         const std::vector<LostCharacter>& lost) {
  const std::string lostSentence =
      cz("obsahují znak, který v kódování Windows-1250, v němž program zapisuje do databáze jídelny, není; "
         "databáze by místo něj dostala „?“:");
  std::string text = cz("Změny z internetu nelze zapsat do databáze jídelny: tyto texty ");
  // With misfits, the length sentence continues the opening "tyto texty", and any lost characters
  // follow as a sentence of their own. Without misfits, the lost-character sentence continues the
  // opening instead. At least one of the two vectors must be non-empty, or the text ends after the
  // opening.
  if (!misfits.empty()) {
    text += cz("jsou delší, než pojmou sloupce pohledu ") + std::string(view) + ":" + misfitLines(misfits);
    if (!lost.empty()) text += "\n" + cz("Tyto texty ") + lostSentence + lostCharacterLines(lost);
  } else {
    text += lostSentence + lostCharacterLines(lost);
  }
  text += "\n" + cz("Nic nebylo zapsáno a všechny změny zůstávají na webu nepřečtené. Texty změn opraví "
                    "poskytovatel webové služby");
  // The column-width clause is added only when there are misfits. Lost characters name only the
  // web service as the one who must mend them.
  text += misfits.empty() ? "" : cz(", šířku sloupců dodavatel programu jídelny");
  return AppError::operation(text + cz("; potom spusťte příjem změn znovu."));
}

namespace {

// What to check before importing again when the canteen may hold changes the web counts unread.
std::string answerLostAdvice() {
  return cz(
      "Odpověď databáze jídelny na zápis změn se ztratila: změny v ní už mohou být, ale na webu "
      "zůstávají nepřečtené. Než spustíte příjem změn znovu, zkontrolujte v programu jídelny (pohled "
      "dba.kqzmeny), zda v něm změny z protokolu izmeny.txt už jsou; pokud ano, příjem změn "
      "znovu nespouštějte (zapsal by je podruhé) a požádejte poskytovatele webové služby, ať je označí "
      "jako přečtené.");
}

}  // namespace

AppError importAnswerLost(const AppError& cause) { return AppError::explained(cause, answerLostAdvice()); }

// Has no cause to wrap, so the advice is the whole message.
AppError importAnswerLost() { return AppError::operation(answerLostAdvice()); }

AppError importNotTaken(const AppError& cause) {
  return AppError::explained(
      cause, cz("Odpověď databáze jídelny na zápis změn se ztratila. Po novém spojení příjem změn ověřil, že změny "
                "v pohledu dba.kqzmeny nejsou: databáze jídelny je nepřevzala, na webu zůstávají nepřečtené a "
                "příští příjem změn je zapíše."));
}

AppError importNothingWritten(const AppError& cause) {
  return AppError::noted(
      cause, cz("Do databáze jídelny se nic nezapsalo: změny zůstávají na webu nepřečtené a příští příjem "
                "změn je zapíše. Protokol izmeny.txt je dál ten z posledního příjmu změn, který se zapsal."));
}

AppError importWrittenNotStamped(const AppError& cause) {
  return AppError::noted(cause,
                         cz("Změny jsou zapsané v databázi jídelny, web je ale možná neoznačil jako přečtené. Příští "
                            "příjem změn to ověří a podruhé je nezapíše. Protokol izmeny.txt je dál ten z posledního "
                            "dokončeného příjmu změn."));
}

std::string acceptedEarlierText(size_t count) {
  // `count` is printed inside the parentheses. With 12 it reads "(12)", followed by the rest of
  // the sentence.
  return cz("Změny z minulého příjmu dat (") + std::to_string(count) +
         cz("), které databáze jídelny už převzala, příjem změn označil na webu jako přečtené; podruhé je nezapisuje.");
}

std::string foundAfterLostAnswerText(size_t count) {
  return cz("Odpověď databáze jídelny na zápis změn se ztratila. Po novém spojení příjem změn ověřil, že v pohledu "
            "dba.kqzmeny jsou všechny změny (") +
         std::to_string(count) + cz("), a označil je na webu jako přečtené.");
}

AppError recordUnusable(const std::string& path, const std::string& fault) {
  // `fault` goes mid-sentence, before ". Je to soubor". That is why the recordFault... clauses
  // start in lower case and carry no closing full stop. pathText puts the path on its own line
  // between two line feeds.
  return AppError::operation(
      cz("Záznam posledního příjmu dat nelze použít: ") + fault + cz(". Je to soubor\n") + pathText(path) + "\n" +
      cz("Příjem změn proto nic nezapsal ani neoznačil. Smažte tento soubor a spusťte příjem změn znovu: zapíše pak do "
         "databáze "
         "jídelny všechny změny, které jsou na webu nepřečtené. Pokud databáze jídelny některé z nich už převzala "
         "(pohled dba.kqzmeny, změny z protokolu izmeny.txt), zapsal by je podruhé; zkontrolujte to proto v programu "
         "jídelny předem."));
}

AppError recordNotRemovable(const std::string& path, const std::string& reason) {
  // `reason` is the system's message, placed inside parentheses. The path is laid out as in
  // recordUnusable.
  return AppError::operation(
      cz("Záznam posledního příjmu dat nelze smazat (") + reason + cz("). Je to soubor\n") + pathText(path) + "\n" +
      cz("Příjem změn se zastavil, aby záznam příště nevyhodnotil znovu. Povolte programu zápis "
         "do tohoto souboru a do jeho složky (nebo soubor smažte) a spusťte příjem změn znovu."));
}

std::string recordFaultNotAFile() { return cz("na jeho místě není soubor (je tam například složka)"); }

std::string recordFaultCannotRead(const std::string& reason) { return cz("soubor nelze přečíst (") + reason + ")"; }

std::string recordFaultDamaged() { return cz("jeho obsah je poškozený"); }

std::string recordFaultOldVersion() {
  return cz(
      "pochází ze starší verze programu, která nezaznamenávala počty řádků v pohledu dba.kqzmeny, a nelze ho "
      "proto ověřit");
}

std::string recordFaultOtherChanges() {
  return cz("změny, které uvádí, nejsou na webu nepřečtenými změnami této školy s uvedenými hodnotami");
}
