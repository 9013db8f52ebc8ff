/*
 * Builds the Czech note added to the refusal, with the blocked lines between two fixed sentences;
 * an empty input gives no note.
 */
#include "upload/refusal_note.h"

#include "base/cp1250.h"

std::string blockedImportNote(const std::string& blockedLines) {
  if (blockedLines.empty()) return "";
  return "\n" + cz("Poslední příjem dat ale zastavily změny na webu s textem, který databáze jídelny nepojme:\n") +
         blockedLines + "\n" +
         cz("Dokud je poskytovatel webové služby neopraví (nebo dodavatel programu jídelny nerozšíří sloupce), "
            "příjem dat ani odeslání neproběhne.");
}
