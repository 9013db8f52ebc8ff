#pragma once
// What an office has still to set up before the first transfer: the settings file itself, or the passwords, which
// have no built-in value (the shipped file holds kPasswordPlaceholder for each). The window says it at start and
// offers to open the file; the command line prints the same text and ends.

#include <string>
#include <vector>

#include "app/run/program_settings.h"

/// The settings file's gaps: the file, or the keys the office must fill in.
struct SetupGaps {
  std::string path;               ///< the settings file, as the system gives its path
  bool fileMissing = false;       ///< there is no file at `path`
  std::vector<std::string> keys;  ///< each key to fill in, named with its section and meaning (Windows-1250)
  bool any() const { return fileMissing || !keys.empty(); }
};

/// The gaps of the settings as read: both passwords when the file is missing, else each one missing or still
/// kPasswordPlaceholder. Every other key has a built-in default and is never a gap.
SetupGaps setupGaps(const ProgramSettings& settings);

/// The gaps when there is no settings file at `path`: the file and both passwords.
SetupGaps missingFileGaps(const std::string& path);

/// The Czech text that names the gaps (Windows-1250, lines ended by "\n"): that the program is not set up yet,
/// the file's path on a line of its own with the system's separators, and each key on a line of its own.
/// REQUIRES: gaps.any().
std::string setupGapsText(const SetupGaps& gaps);

/// What a settings file the program makes holds: a Czech comment and the two password keys with the placeholder
/// (Windows-1250, CR LF). Every other key keeps its built-in default until written.
std::string newSettingsFileText();

/// Makes the settings file `path` (its missing folders too) with newSettingsFileText(), readable by its owner only;
/// an existing file is left as it is. Throws AppError::fileCreate.
void createSettingsFile(const std::string& path);
