#pragma once
// The operations' fixed messages to the operator: each has an id and one text. Whoever words a message otherwise
// (the command line's preview) decides by the id, never by the text.

#include <string>

enum class OperatorMessage {
  Other,           ///< a text of its own: a stage's status, an error's message
  Sending,         ///< a stage's status followed by " - odesílám data": its statements go to the web
  Done,            ///< "hotovo": the upload ran to its end
  NoChanges,       ///< "Na serveru nejsou změny.": the import found nothing to read
  ChangesWritten,  ///< "Změny zapsány. Zobrazit protokol?": the import's question after it wrote the changes
  UnreadChanges,  ///< "Na serveru jsou změny, proveďte příjem dat." and which button reads them: the upload refused
  Transferred,    ///< "Přeneseno na server.": the upload's last box
};

/// The text of `message` (Windows-1250): for Sending the part that follows the stage's status; "" for Other.
std::string operatorMessageText(OperatorMessage message);

/// The first sentence of UnreadChanges, "Na serveru jsou změny, proveďte příjem dat." (Windows-1250).
std::string unreadChangesSentence();
