#include "upload/upload_errors.h"

#include <string>

#include "base/cp1250.h"

AppError stageDoesNotFit(std::string_view stage, std::string_view table, const std::vector<Misfit>& misfits) {
  return AppError::refusal(cz("Etapa \"") + std::string(stage) +
                           cz("\": tyto texty ze stravného jsou delší, než pojmou sloupce webové tabulky ") +
                           std::string(table) + ":" + misfitLines(misfits) + "\n" +
                           cz("Z této etapy nebylo na web nic odesláno. Texty zkraťte v programu stravného, nebo ať "
                              "provozovatel webové služby rozšíří sloupce; potom spusťte odeslání znovu."));
}

AppError rowTooLong(std::string_view stage, unsigned long long limit) {
  return AppError::refusal(
      cz("Etapa \"") + std::string(stage) +
      cz("\": jeden řádek je delší, než webový server přijme v jednom příkazu (max_allowed_packet = ") +
      std::to_string(limit) + cz(" bajtů)."));
}
