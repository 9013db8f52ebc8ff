/*
 * Builds the upload's refusals in Czech. Each literal is passed through cz and joined with the
 * stage's status text, the web table, the misfit lines or the packet limit.
 */
#include "upload/upload_errors.h"

#include <string>

#include "base/cp1250.h"

AppError stageDoesNotFit(std::string_view stage, std::string_view table, const std::vector<Misfit>& misfits) {
  return AppError::refusal(cz("Etapa \"") + std::string(stage) +
                           cz("\": tyto texty z databáze jídelny jsou delší, než pojmou sloupce webové tabulky ") +
                           std::string(table) + ":" + misfitLines(misfits) + "\n" +
                           cz("Z této etapy nebylo na web nic odesláno. Texty zkraťte v programu jídelny, nebo ať "
                              "poskytovatel webové služby rozšíří sloupce; potom spusťte odeslání znovu."));
}

AppError rowTooLong(std::string_view stage, unsigned long long limit) {
  return AppError::refusal(
      cz("Etapa \"") + std::string(stage) +
      cz("\": jeden řádek je delší, než webový server přijme v jednom příkazu (max_allowed_packet = ") +
      std::to_string(limit) + cz(" bajtů)."));
}

AppError uploadStopped(const AppError& cause, std::string_view stage, int number, int count) {
  const std::string title = cz("„") + std::string(stage) + cz("“");
  // The first stage gets its own note, since no stage before it has finished; for number 3 of
  // count 6 the note shows "(3. z 6)" and says the earlier stages are written.
  const std::string note =
      number == 1 ? cz("Odesílání skončilo v první etapě ") + title +
                        cz(": žádná etapa se nedokončila, příští odeslání dat začne znovu od ní.")
                  : cz("Odesílání skončilo v etapě ") + title + " (" + std::to_string(number) + cz(". z ") +
                        std::to_string(count) +
                        cz("): předchozí etapy jsou na internetu zapsané, tuto a další odešle příští odeslání dat.");
  // noted keeps cause's message, origin and cause, and adds the note.
  return AppError::noted(cause, note);
}
