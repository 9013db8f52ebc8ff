#pragma once
// "lunvera check": the IT person's check of a school's setup. It reads the settings file, checks every key, logs
// in to both databases with the configured encryption, looks for the school's row on the web and the canteen's
// six interface views, and writes nothing anywhere.

#include <ostream>
#include <string>

/// Checks the setup of the settings file `settingsPath` (its full path as the system gives it; the file exists)
/// and writes one line per check to `out` (UTF-8): "OK", "POZOR" (works, but worth a look) or "CHYBA" (what fails
/// and what to fix, naming the key or the database object). Returns kExitDone when no check failed, else
/// kExitFailed. Sends only logins, session settings and SELECT statements.
int runSetupCheck(const std::string& settingsPath, std::ostream& out);
