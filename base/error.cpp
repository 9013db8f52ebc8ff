#include "base/error.h"

#include <cstring>

#include "base/cp1250.h"
#include "base/platform.h"
#include "base/text_utils.h"

AppError AppError::sql(std::string_view serverText) {
  return AppError("SQL Error: " + std::string(TrimSet(serverText)));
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
  if (places.size() == 1) return AppError(cz("Soubor nastavení ") + places.front() + cz(" neexistuje."));
  std::string message = cz("Soubor nastavení nebyl nalezen na žádném z těchto míst:");
  for (const std::string& place : places) message += "\n" + place;
  return AppError(message + "\n" + cz("Vytvořte jej na jednom z nich; platí první nalezený."));
}

AppError AppError::rowTooLong(std::string_view stage, unsigned long long limit) {
  return AppError(cz("Etapa \"") + std::string(stage) +
                  cz("\": jeden řádek je delší, než webový server přijme v jednom příkazu (max_allowed_packet = ") +
                  std::to_string(limit) + cz(" bajtů)."));
}

AppError AppError::settings(std::string message) { return AppError(std::move(message)); }
AppError AppError::runInProgress(std::string_view ico, std::string_view settingsPath) {
  return AppError(cz("Přenos školy ") + std::string(ico) + cz(" (nastavení ") + std::string(settingsPath) +
                  cz(") už běží jinde. Počkejte, až skončí, a spusťte ho znovu."));
}
