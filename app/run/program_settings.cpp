#include "app/run/program_settings.h"

#include <optional>

#include "app/run/school_ico.h"
#include "app/run/settings_location.h"
#include "base/cp1250.h"
#include "base/error.h"
#include "base/platform.h"
#include "db/connection_property.h"

namespace {

// The names a database's section gives its server's address; the other keys are the same in both.
struct ConnectionSection {
  const char* name;  // "LogONms"
  const char* host;  // "IP"
  const char* port;  // "SQLport"
};
constexpr ConnectionSection kCanteenSection{"LogONms", "IP", "SQLport"};
constexpr ConnectionSection kWebSection{"Web", "Host", "Port"};

// Reads a database's section into `s` (CanteenSettings or WebSettings), a missing key keeping the default `s`
// holds: the address, "User", "Password", "Database", then "ConnectTimeout" and "StatementTimeout" in whole
// seconds (0: no limit; a negative or unreadable one keeps the default) and "SslMode" and "SslCa". Returns
// "SslMode" as written when it names no mode: until requireSettings refuses it, the strictest mode is taken.
template <class Settings>
std::string readConnectionSection(const SettingsFile& file, const ConnectionSection& section, Settings& s) {
  const std::string name = section.name;
  const auto timeout = [&](const char* key, int fallback) {
    const int seconds = file.readInteger(name, key, fallback);
    return seconds < 0 ? fallback : seconds;
  };
  s.host = file.readString(name, section.host, s.host);
  s.user = file.readString(name, "User", s.user);
  s.password = file.readString(name, "Password", s.password);
  s.port = file.readInteger(name, section.port, s.port);
  s.database = file.readString(name, "Database", s.database);
  s.connectTimeout = timeout("ConnectTimeout", s.connectTimeout);
  s.statementTimeout = timeout("StatementTimeout", s.statementTimeout);
  const std::string sslMode = file.readString(name, "SslMode", sslModeText(s.sslMode));
  const std::optional<SslMode> mode = sslModeFromText(sslMode);
  s.sslMode = mode.value_or(SslMode::VerifyIdentity);
  s.sslCa = file.readString(name, "SslCa", s.sslCa);
  return mode ? "" : sslMode;
}

// readCanteenSettings and readWebSettings, with the SslMode that names no mode in `sslModeInvalid`.
CanteenSettings readCanteen(const SettingsFile& file, std::string& sslModeInvalid) {
  CanteenSettings s;
  sslModeInvalid = readConnectionSection(file, kCanteenSection, s);
  return s;
}

WebSettings readWeb(const SettingsFile& file, std::string& sslModeInvalid) {
  WebSettings s;
  sslModeInvalid = readConnectionSection(file, kWebSection, s);
  s.compress = propertyIsTrue(file.readString(kWebSection.name, "Compress", s.compress ? "Y" : "N"));
  // Whole seconds; a negative or unreadable value keeps the default, 0 the server's own limit.
  const int lockIdle = file.readInteger(kWebSection.name, "LockIdleTimeout", s.lockIdleTimeout);
  if (lockIdle >= 0) s.lockIdleTimeout = lockIdle;
  return s;
}

}  // namespace

CanteenSettings readCanteenSettings(const SettingsFile& file) {
  std::string sslModeInvalid;
  return readCanteen(file, sslModeInvalid);
}

WebSettings readWebSettings(const SettingsFile& file) {
  std::string sslModeInvalid;
  return readWeb(file, sslModeInvalid);
}

UpdateSettings readUpdateSettings(const SettingsFile& file, const std::string& builtInKey) {
  UpdateSettings s;
  s.host = file.readString("Update", "Host", s.host);
  // An empty key, like a missing one, leaves the built-in key in force: only a written key replaces it.
  const std::string written = file.readString("Update", "PublicKey", "");
  s.publicKey = written.empty() ? builtInKey : written;
  s.caFile = file.readString("Update", "SslCa", s.caFile);
  return s;
}

bool installedFromPackage() { return LUNVERA_PACKAGED != 0; }

UpdateContext updateContext(const std::string& programDirectory, const SettingsFile& settings, bool packaged) {
  UpdateContext context;
  context.programFile = programDirectory + programFileName();
  context.selfUpdate = !packaged;
  if (context.selfUpdate) {
    context.programDirectory = programDirectory;
  } else {
    context.programDirectory = userCacheDirectory() + "lunvera/";
    try {
      makeOwnerOnlyFolder(context.programDirectory);
    } catch (const AppError&) {
      // A folder that cannot be made fails the download, which the check reports.
    }
  }
  context.settings = readUpdateSettings(settings);
  return context;
}

UpdateContext currentUpdateContext(const SettingsFile& settings) {
  return updateContext(ProgramDirectory(), settings, installedFromPackage());
}

std::string readSchoolIco(const SettingsFile& file) { return file.readString("LogONms", "ICO", ""); }

ProgramSettings readProgramSettings(const SettingsFile& file) {
  ProgramSettings s;
  s.path = fullPath(file.path());
  s.canteen = readCanteen(file, s.canteenSslModeInvalid);
  s.web = readWeb(file, s.webSslModeInvalid);
  s.schoolIco = readSchoolIco(file);
  s.fileMissing = !isExistingFile(file.path());
  // A password is there when its key is, with anything but the placeholder of the shipped file.
  const auto passwordMissing = [&file](const std::string& section) {
    return !file.contains(section, "Password") || file.readString(section, "Password", "") == kPasswordPlaceholder;
  };
  s.canteenPasswordMissing = passwordMissing(kCanteenSection.name);
  s.webPasswordMissing = passwordMissing(kWebSection.name);
  return s;
}

void requireSettings(const ProgramSettings& settings, bool web, bool canteen) {
  // Messages are Windows-1250, whatever the system's paths are in; the path stands on a line of its own, so that a
  // box never breaks it.
  const std::string inFile = cz("V souboru nastavení\n") + pathText(settings.path) + "\n";
  if (settings.fileMissing && (web || canteen)) throw settingsFileMissing({settings.path});
  if (const std::string fault = schoolIcoFault(settings.schoolIco); !fault.empty())
    throw AppError::settings(inFile + fault);
  if (web && !settings.webSslModeInvalid.empty())
    throw AppError::settings(inFile + cz("má klíč SslMode v oddílu [Web] neznámou hodnotu „") +
                             settings.webSslModeInvalid +
                             cz("“: platí DISABLED, PREFERRED, REQUIRED, VERIFY_CA nebo VERIFY_IDENTITY."));
  if (canteen && !settings.canteenSslModeInvalid.empty())
    throw AppError::settings(inFile + cz("má klíč SslMode v oddílu [LogONms] neznámou hodnotu „") +
                             settings.canteenSslModeInvalid +
                             cz("“: platí DISABLED, PREFERRED, REQUIRED, VERIFY_CA nebo VERIFY_IDENTITY."));
  if (canteen)
    if (const std::string problem = canteenAddressProblem(settings.canteen); !problem.empty())
      throw AppError::settings(inFile + problem);
  if (web && settings.webPasswordMissing)
    throw AppError::settings(inFile + cz("chybí heslo k webové databázi: klíč Password v oddílu [Web]."));
  if (canteen && settings.canteenPasswordMissing)
    throw AppError::settings(inFile + cz("chybí heslo k databázi jídelny: klíč Password v oddílu [LogONms]."));
}
