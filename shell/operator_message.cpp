/*
 * Maps each fixed operator message to its Windows-1250 text, passing the accented ones through cz
 * and building the upload's refusal from the shared first sentence.
 */
#include "shell/operator_message.h"

#include "base/cp1250.h"

// Other leaves the switch and reaches the final empty return, as does any value outside the enum.
std::string operatorMessageText(OperatorMessage message) {
  switch (message) {
    case OperatorMessage::Other:
      break;
    case OperatorMessage::Sending:
      return cz(" - odesílám data");
    case OperatorMessage::Done:
      return "hotovo";
    case OperatorMessage::NoChanges:
      return cz("Na serveru nejsou změny.");
    case OperatorMessage::ChangesWritten:
      return cz("Změny zapsány. Zobrazit protokol?");
    case OperatorMessage::UnreadChanges:
      return unreadChangesSentence() +
             cz(" Nejdřív stiskněte „načíst změny z internetu“ (na příkazové řádce lunvera import), potom data "
                "odešlete znovu.");
    case OperatorMessage::Transferred:
      return cz("Přeneseno na server.");
  }
  return "";
}

std::string unreadChangesSentence() { return cz("Na serveru jsou změny, proveďte příjem dat."); }
