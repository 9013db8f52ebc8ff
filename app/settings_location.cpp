/*
 * Lists where the settings file may be: an explicit path alone, or else the program folder, the
 * user's config folder and /etc in that order. It returns the first that exists and is no
 * directory; if none is found it throws, naming every place tried.
 */
#include "app/settings_location.h"

#include <sys/stat.h>

#include "base/error.h"
#include "base/platform.h"

std::vector<std::string> settingsFilePlaces(const std::string& explicitPath, const std::string& programDirectory) {
  if (!explicitPath.empty()) return {explicitPath};
  return {programDirectory + "lunvera.ini", xdgBaseDirectory("XDG_CONFIG_HOME", ".config") + "lunvera/lunvera.ini",
          "/etc/lunvera/lunvera.ini"};
}

std::string findSettingsFile(const std::vector<std::string>& places) {
  for (const std::string& place : places) {
    struct stat st {};
    if (::stat(place.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return place;
  }
  throw AppError::settingsFileMissing(places);
}
