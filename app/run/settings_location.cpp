/*
 * Builds the ordered list of places for the settings file, finds the first one that exists, and
 * words the error when none does. newSettingsFilePath separately picks where a newly made file
 * goes.
 */
#include "app/run/settings_location.h"

#include "base/cp1250.h"
#include "base/platform.h"

std::vector<std::string> settingsFilePlaces(const std::string& explicitPath, const std::string& programDirectory) {
  // A named file is the only place, so when it is missing it is reported alone and there is no
  // fallback to the default places.
  if (!explicitPath.empty()) return {explicitPath};
  return {programDirectory + "lunvera.ini", userConfigDirectory() + "lunvera/lunvera.ini",
          systemConfigDirectory() + "lunvera/lunvera.ini"};
}

std::string settingsPlacesInWords() {
  return "v " + folderInWords(Folder::UserConfig, "lunvera/") + ", v " +
         folderInWords(Folder::SystemConfig, "lunvera/");
}

// A single place gives a short sentence; several places list every path tried and add that the
// first one found wins.
AppError settingsFileMissing(const std::vector<std::string>& places) {
  // Each path on a line of its own, so that a box never breaks it.
  if (places.size() == 1)
    return AppError::settings(cz("Soubor nastavení\n") + pathText(places.front()) + cz("\nneexistuje."));
  std::string message = cz("Soubor nastavení nebyl nalezen na žádném z těchto míst:");
  for (const std::string& place : places) message += "\n" + pathText(place);
  return AppError::settings(message + "\n" + cz("Vytvořte jej na jednom z nich; platí první nalezený."));
}

std::string findSettingsFile(const std::vector<std::string>& places) {
  for (const std::string& place : places) {
    if (isExistingFile(place)) return place;
  }
  throw settingsFileMissing(places);
}

std::string newSettingsFilePath(const std::string& explicitPath, const std::string& programDirectory, bool packaged) {
  if (!explicitPath.empty()) return explicitPath;
  // A packaged program gets the user's configuration folder, and a self-updating copy gets its own
  // program folder.
  return packaged ? userConfigDirectory() + "lunvera/lunvera.ini" : programDirectory + "lunvera.ini";
}
