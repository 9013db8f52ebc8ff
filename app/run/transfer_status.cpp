/*
 * Picks the status-line texts: after a transfer from its outcome and the buttons still enabled,
 * and during one from the kind of database wait and its elapsed seconds.
 */
#include "app/run/transfer_status.h"

#include "base/cp1250.h"

std::string statusAfterTransfer(TransferOutcome outcome, TransferButtons buttons) {
  // With both buttons the window can run again, so the text follows the outcome; Failed breaks out
  // to the generic retry text.
  if (buttons.import && buttons.upload) {
    switch (outcome) {
      case TransferOutcome::Refused:
        return cz("Nejprve načtěte změny z internetu, potom data odešlete znovu.");
      case TransferOutcome::Done:
        return cz("Hotovo. Data lze nyní odeslat na internet.");
      case TransferOutcome::Failed:
        break;
    }
    return cz("Po odstranění příčiny lze příkaz spustit znovu.");
  }
  // With only one button enabled, the other operation needs a restart whatever the outcome.
  if (buttons.upload) return cz("Pro nový příjem změn program zavřete a spusťte znovu.");
  if (buttons.import) return cz("Pro nové odeslání dat program zavřete a spusťte znovu.");
  return outcome == TransferOutcome::Done ? cz("Hotovo. Pro další přenos program zavřete a spusťte znovu.")
                                          : cz("Pro nový pokus program zavřete a spusťte znovu.");
}

std::string waitStatusText(const DatabaseWait& wait, int elapsedSeconds) {
  const bool web = wait.database == DatabaseWait::Database::Web;
  // A limit of 0 or less is left out: 12 seconds against a limit of 600 reads "12 s z 600 s", and
  // with no limit just "12 s".
  const std::string limit = wait.limitSeconds > 0 ? cz(" z ") + std::to_string(wait.limitSeconds) + " s" : "";
  const std::string elapsed = std::to_string(elapsedSeconds) + " s" + limit;
  // Connecting shows its text at once and adds the seconds from kQuietWaitSeconds on, while a
  // statement wait stays silent until then.
  if (wait.connecting) {
    const std::string text = web ? cz("připojuji se k webové databázi …") : cz("připojuji se k databázi jídelny …");
    return elapsedSeconds < kQuietWaitSeconds ? text : text + " " + elapsed;
  }
  if (elapsedSeconds < kQuietWaitSeconds) return "";
  return (web ? cz("čekám na webovou databázi: ") : cz("čekám na databázi jídelny: ")) + elapsed;
}
