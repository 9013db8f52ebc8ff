#include "app/run/update_answer.h"

#include "base/cp1250.h"

std::string updateWorkingText() { return cz("Kontrola nové verze"); }

UpdateAnswer updateAnswer(VersionCheck check, bool selfUpdate) {
  switch (check) {
    case VersionCheck::Newer:
      if (!selfUpdate)
        return {cz("Je k dispozici nová verze programu.") + "\r" +
                    cz("Program je nainstalován z balíčku: aktualizujte balíček lunvera správcem balíčků."),
                false};
      return {cz("Nyní bude aktualizován program.") + "\r" + cz("Bude proveden restart programu!"), false};
    case VersionCheck::ConnectionError:
      return {cz("Chyba připojení."), true};
    case VersionCheck::BadSignature:
      return {badSignatureText(), true};
    case VersionCheck::NotNewer:
      break;
  }
  return {cz("Není nová verze."), false};
}

std::string badSignatureText() {
  return cz("Stažená nová verze není správně podepsána, proto nebyla nainstalována.") + "\r" +
         cz("Program zůstává v dosavadní verzi; oznamte to dodavateli programu.");
}
