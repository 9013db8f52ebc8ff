#pragma once
// Where the settings file "lunvera.ini" is looked for: the file named on the command line, or else the first one
// found beside the program, in the user's configuration folder and in the system's.

#include <string>
#include <vector>

#include "base/error.h"

/// The places to look at, in order: only `explicitPath` when it is not empty; otherwise "lunvera.ini" in
/// `programDirectory` (a portable copy), userConfigDirectory() + "lunvera/lunvera.ini"
/// and "/etc/lunvera/lunvera.ini".
std::vector<std::string> settingsFilePlaces(const std::string& explicitPath, const std::string& programDirectory);

/// The places settingsFilePlaces looks at after the program's folder, as the help names them:
/// "v $XDG_CONFIG_HOME/lunvera/ (~/.config/lunvera/), v /etc/lunvera/" (folderInWords).
std::string settingsPlacesInWords();

/// No settings file at any of `places` (paths as the system gives them, looked at in that order): the one place,
/// or every place, on a line of its own in the platform's separators, and what to do (Czech, Windows-1250).
AppError settingsFileMissing(const std::vector<std::string>& places);

/// The first of `places` that exists and is not a directory. Throws settingsFileMissing(places) when none is.
std::string findSettingsFile(const std::vector<std::string>& places);

/// Where a settings file the program makes goes when none is found: `explicitPath` when it is not empty; for the
/// program a package installs (`packaged`), userConfigDirectory() + "lunvera/lunvera.ini"; otherwise "lunvera.ini"
/// in `programDirectory`, where the setup program puts it.
std::string newSettingsFilePath(const std::string& explicitPath, const std::string& programDirectory, bool packaged);
