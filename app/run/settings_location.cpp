#include "app/run/settings_location.h"

#include "base/error.h"
#include "base/platform.h"

std::vector<std::string> settingsFilePlaces(const std::string& explicitPath, const std::string& programDirectory) {
  if (!explicitPath.empty()) return {explicitPath};
  return {programDirectory + "lunvera.ini", userConfigDirectory() + "lunvera/lunvera.ini",
          systemConfigDirectory() + "lunvera/lunvera.ini"};
}

std::string settingsPlacesInWords() {
  return "v " + folderInWords(Folder::UserConfig, "lunvera/") + ", v " +
         folderInWords(Folder::SystemConfig, "lunvera/");
}

std::string findSettingsFile(const std::vector<std::string>& places) {
  for (const std::string& place : places) {
    if (isExistingFile(place)) return place;
  }
  throw AppError::settingsFileMissing(places);
}

std::string newSettingsFilePath(const std::string& explicitPath, const std::string& programDirectory, bool packaged) {
  if (!explicitPath.empty()) return explicitPath;
  return packaged ? userConfigDirectory() + "lunvera/lunvera.ini" : programDirectory + "lunvera.ini";
}
