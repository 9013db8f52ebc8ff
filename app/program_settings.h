#pragma once
// The settings file read into what the operations need: the two connections and the update server.

#include "base/settings_file.h"
#include "db/connection.h"
#include "update/update_settings.h"
#include "update/version_check.h"

/// Section "LogONms": "IP", "User", "Password", "SQLport", "Database", read in that order, then "ConnectTimeout"
/// and "StatementTimeout" (seconds), with the defaults of CanteenSettings (no built-in password: a missing
/// "Password" gives the empty password). A timeout of 0 means no limit; a negative or unreadable one the default.
CanteenSettings readCanteenSettings(const SettingsFile& file);
/// Section "Web": "Host", "Port", "User", "Password", "Database", "Compress" (see propertyIsTrue),
/// "ConnectTimeout", "StatementTimeout", with the defaults of WebSettings and the timeouts read as above.
WebSettings readWebSettings(const SettingsFile& file);
/// Section "Update": "Host" and "PublicKey", each with the default of UpdateSettings when missing.
UpdateSettings readUpdateSettings(const SettingsFile& file);

/// The update context of the program file programFileName() in `programDirectory`, with section "Update" of
/// `settings`. A writable program folder also takes the version file, the log and the setup program. Otherwise
/// (an installed package) selfUpdate is false and they go to the user's cache folder
/// xdgBaseDirectory("XDG_CACHE_HOME", ".cache") + "lunvera/", created for the owner alone when missing.
UpdateContext updateContext(const std::string& programDirectory, const SettingsFile& settings);

/// updateContext(ProgramDirectory(), settings): the running program's.
UpdateContext currentUpdateContext(const SettingsFile& settings);
