#pragma once
// The settings file read into what the operations need: the two connections and the update server.

#include "base/settings_file.h"
#include "db/canteen_connection.h"
#include "db/web_connection.h"
#include "update/update_settings.h"
#include "update/version_check.h"

/// What the shipped settings files hold in place of each password until the office fills it in: taken as no
/// password at all.
inline constexpr const char* kPasswordPlaceholder = "DOPLNTE-HESLO";

/// What the program takes from the settings file: the window reads it when it is first shown and again at each
/// click of a command, the command line at each run.
struct ProgramSettings {
  std::string path;  // the settings file's full path, as the operating system gives it
  CanteenSettings canteen;
  WebSettings web;
  std::string schoolIco;                // "ICO" in section "LogONms", as written (checked by requireSettings)
  bool fileMissing = false;             // there is no file at `path`: every value is its default
  bool canteenPasswordMissing = false;  // no "Password" in section "LogONms", or still kPasswordPlaceholder
  bool webPasswordMissing = false;      // no "Password" in section "Web", or still kPasswordPlaceholder
  std::string webSslModeInvalid;        // "SslMode" in section "Web" when it names no mode, as written
  std::string canteenSslModeInvalid;    // "SslMode" in section "LogONms" when it names no mode, as written
};

/// Both connections' settings, the school ICO and which passwords the file lacks.
ProgramSettings readProgramSettings(const SettingsFile& file);

/// Section "LogONms", key "ICO", blanks and quotes removed; "" when the key is missing (no school is built in).
std::string readSchoolIco(const SettingsFile& file);

/// Before an operation tries any connection: throws AppError::settings, naming the settings file, the section and
/// the key, when the school ICO is no valid IČO (schoolIcoFault: it keys every web statement and names the
/// table tmp<ICO>), when the password of a database the operation uses (`web`, `canteen`) is not in the file (or is
/// still kPasswordPlaceholder), when the web database's SslMode names no mode, or when the canteen's IP or SQLport is
/// no host or port (canteenAddressProblem); settingsFileMissing
/// when the operation uses a database and there is no file.
/// A password written empty ("Password=") is taken as meant.
void requireSettings(const ProgramSettings& settings, bool web, bool canteen);

/// Section "LogONms": "IP", "User", "Password", "SQLport", "Database", read in that order, then "ConnectTimeout"
/// and "StatementTimeout" (seconds), with the defaults of CanteenSettings (no built-in password: a missing
/// "Password" gives the empty password). A timeout of 0 means no limit; a negative or unreadable one the default.
CanteenSettings readCanteenSettings(const SettingsFile& file);
/// Section "Web": "Host", "Port", "User", "Password", "Database", "Compress" (see propertyIsTrue),
/// "ConnectTimeout", "StatementTimeout", "LockIdleTimeout", with the defaults of WebSettings and the timeouts read as
/// above.
WebSettings readWebSettings(const SettingsFile& file);
/// Section "Update": "Host" and "SslCa" with the defaults of UpdateSettings when missing; "PublicKey" when a key
/// is written in it, else (missing or empty) `builtInKey`: a section can replace the release key, never disable it.
UpdateSettings readUpdateSettings(const SettingsFile& file, const std::string& builtInKey = builtInUpdateKey());

/// Whether this is the build a package installs (CMake option LUNVERA_PACKAGED, set by the package build).
bool installedFromPackage();

/// The update context of the program file programFileName() in `programDirectory`, with section "Update" of
/// `settings`. A copy that updates itself (not `packaged`) keeps the version file, the log and the setup program
/// in its program folder. A `packaged` program never writes beside itself and never fetches a setup program,
/// whoever runs it: selfUpdate is false and the version file and log go to the user's cache folder
/// userCacheDirectory() + "lunvera/" ($XDG_CACHE_HOME/lunvera/), created for the owner alone when missing.
UpdateContext updateContext(const std::string& programDirectory, const SettingsFile& settings, bool packaged);

/// updateContext(ProgramDirectory(), settings, installedFromPackage()): the running program's.
UpdateContext currentUpdateContext(const SettingsFile& settings);
