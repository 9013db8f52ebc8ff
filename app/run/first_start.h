#pragma once
// What an office has still to set up before the first transfer: the settings file itself, the school's ICO, the
// canteen server's address and the passwords, which have no value that suits every school (the shipped file holds
// a placeholder for each). The window says it at start and offers to open the file; the command line prints the
// same text and ends.

#include <string>
#include <vector>

#include "app/run/program_settings.h"

/// What the shipped settings files hold in place of the canteen server's address until the office fills it in.
inline constexpr const char* kCanteenHostPlaceholder = "DOPLNTE-ADRESU";

/// The settings file's gaps: the file, or the keys the office must fill in.
struct SetupGaps {
  std::string path;               ///< the settings file, as the system gives its path
  bool fileMissing = false;       ///< there is no file at `path`
  std::vector<std::string> keys;  ///< each key to fill in, ICO first, named with its section and meaning (Windows-1250)
  std::string canteenHost;        ///< the canteen server's address in force when its key is no gap, to be checked
  bool any() const { return fileMissing || !keys.empty(); }
};

/// The gaps of the settings as read: the ICO, the canteen server's address and both passwords when the file is
/// missing; else the ICO when missing, empty or kIcoPlaceholder, the address when kCanteenHostPlaceholder (a
/// missing "IP" keeps the built-in address, named for checking), each password when missing or
/// kPasswordPlaceholder. Every other key has a default that is the same for every school and is never a gap; an
/// ICO written wrong is refused by requireSettings.
SetupGaps setupGaps(const ProgramSettings& settings);

/// The gaps when there is no settings file at `path`: the file, the ICO, the canteen server's address and both
/// passwords.
SetupGaps missingFileGaps(const std::string& path);

/// The Czech text that names the gaps (Windows-1250, lines ended by "\n"): that the program is not set up yet,
/// the file's path on a line of its own with the system's separators, each key on a line of its own, and the
/// canteen server's address to check when it is no gap.
/// REQUIRES: gaps.any().
std::string setupGapsText(const SetupGaps& gaps);

/// What a settings file the program makes holds: a Czech comment, the ICO, the canteen server's address and the two
/// password keys, each with its placeholder (Windows-1250, CR LF). Every other key keeps its default until written.
std::string newSettingsFileText();

/// Makes the settings file `path` (its missing folders too) with newSettingsFileText(), readable by its owner only;
/// an existing file is left as it is. Throws AppError::fileCreate.
void createSettingsFile(const std::string& path);
