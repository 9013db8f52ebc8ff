/*
 * Builds each AppError the program throws: every factory composes the operator's message and
 * passes it to the private constructor, so origin and cause start as Unknown. Only the file
 * factories fill the origin, with the file's full path taken when the error is made and whether it
 * was being written. explained and noted derive a new error from an existing one, keeping its
 * origin, and noted keeps its cause too. misfitLines formats over-long values for messages
 * composed elsewhere.
 */
#include "base/error.h"

#include <cstring>

#include "base/cp1250.h"
#include "base/platform.h"
#include "base/text_utils.h"

AppError AppError::sql(std::string_view serverText) {
  // The trimming keeps a server text that ends in a line break from leaving an empty line after
  // the message.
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
  // The path is resolved when the error is made, so a later change of working directory cannot
  // make a relative name point elsewhere; fullPath gives the name itself when the working
  // directory cannot be read.
  error.origin_.path = fullPath(std::string(fileName));
  return error;
}

AppError AppError::fileCreate(std::string_view fileName, int errnoValue) {
  // strerror gives the operating system's text for errnoValue; this error counts as writing,
  // fileOpen's as reading.
  return file("Cannot create file \"" + std::string(fileName) + "\". " + std::strerror(errnoValue), fileName, true);
}

AppError AppError::fileOpen(std::string_view fileName, int errnoValue) {
  return file("Cannot open file \"" + std::string(fileName) + "\". " + std::strerror(errnoValue), fileName, false);
}

AppError AppError::listIndex(int index) { return AppError("List index out of bounds (" + std::to_string(index) + ")"); }

AppError AppError::settings(std::string message) { return AppError(std::move(message)); }
AppError AppError::refusal(std::string message) { return AppError(std::move(message)); }
AppError AppError::unknownSchool(std::string_view ico, const std::string& settingsFile) {
  std::string message = cz("Webová databáze nezná školu s IČO ") + std::string(ico) +
                        cz(": tabulka skola pro ni nemá řádek. Nic nebylo zapsáno ani odesláno.\n");
  // An empty settingsFile leaves out the path line, so the sentence ends without a trailing line
  // break.
  if (settingsFile.empty())
    message += cz("Zkontrolujte IČO školy: klíč ICO v oddílu [LogONms] souboru nastavení.");
  else
    message += cz("Zkontrolujte IČO školy: klíč ICO v oddílu [LogONms] souboru nastavení\n") + pathText(settingsFile);
  return AppError(message + "\n" +
                  cz("Je-li IČO správné, školu do webové databáze zaregistruje poskytovatel webové služby: "
                     "obraťte se na něj."));
}
AppError AppError::invalidInput(std::string message) { return AppError(std::move(message)); }
AppError AppError::operation(std::string message) { return AppError(std::move(message)); }
AppError AppError::explained(const AppError& cause, std::string_view explanation) {
  AppError error(cause.message_ + "\n" + std::string(explanation));
  // Only the origin is copied: the cause stays Unknown here, which is why noted sets it again.
  error.origin_ = cause.origin_;
  return error;
}
AppError AppError::noted(const AppError& cause, std::string_view note) {
  // withCause takes an rvalue, so the temporary from explained is moved through it rather than
  // copied.
  return explained(cause, note).withCause(cause.cause_);
}
AppError AppError::runInProgress(std::string_view ico, std::string_view webHost, int webPort,
                                 std::string_view webDatabase, std::string_view holder) {
  const std::string refusal = cz("Přenos školy ") + std::string(ico) + cz(" do webové databáze „") +
                              std::string(webDatabase) + cz("“ na ") + std::string(webHost) + ":" +
                              std::to_string(webPort) + cz(" už běží jinde.");
  // Without a holder, what to do follows the refusal directly; with one, the holder's sentence
  // goes between them after a space.
  if (holder.empty()) return AppError(refusal + cz(" Počkejte, až skončí, a spusťte ho znovu."));
  return AppError(refusal + " " + std::string(holder) + cz(" Počkejte, až přenos skončí, a spusťte ho znovu."));
}

std::string misfitLines(const std::vector<Misfit>& misfits) {
  std::string lines;
  // Each misfit begins with a line feed, so the result can follow a message's last line directly,
  // and an empty list gives "". Row "změna 17", column "nazev", width 30, length 42 gives "\nzměna
  // 17: sloupec nazev pojme 30 znaků, hodnota jich má 42".
  for (const Misfit& m : misfits)
    lines += "\n" + m.row + cz(": sloupec ") + m.column + cz(" pojme ") + std::to_string(m.width) +
             cz(" znaků, hodnota jich má ") + std::to_string(m.length);
  return lines;
}
