#include "app/run/program_settings.h"

#include "app/run/school_ico.h"
#include "base/cp1250.h"
#include "base/error.h"
#include "base/platform.h"
#include "db/connection_property.h"

namespace {

// A timeout in whole seconds; 0 means no limit, and a negative or unreadable value gives the default.
int readTimeout(const SettingsFile& file, const std::string& section, const std::string& key, int fallback) {
  const int seconds = file.readInteger(section, key, fallback);
  return seconds < 0 ? fallback : seconds;
}

}  // namespace

CanteenSettings readCanteenSettings(const SettingsFile& file) {
  const std::string section = "LogONms";
  const CanteenSettings defaults;
  CanteenSettings s;
  s.host = file.readString(section, "IP", defaults.host);
  s.user = file.readString(section, "User", defaults.user);
  s.password = file.readString(section, "Password", defaults.password);
  s.port = file.readInteger(section, "SQLport", defaults.port);
  s.database = file.readString(section, "Database", defaults.database);
  s.connectTimeout = readTimeout(file, section, "ConnectTimeout", defaults.connectTimeout);
  s.statementTimeout = readTimeout(file, section, "StatementTimeout", defaults.statementTimeout);
  // A mode the program does not know is refused by requireSettings; until then it takes the strictest.
  s.sslMode = sslModeFromText(file.readString(section, "SslMode", sslModeText(defaults.sslMode)))
                  .value_or(SslMode::VerifyIdentity);
  s.sslCa = file.readString(section, "SslCa", defaults.sslCa);
  return s;
}

WebSettings readWebSettings(const SettingsFile& file) {
  const std::string section = "Web";
  const WebSettings defaults;
  WebSettings s;
  s.host = file.readString(section, "Host", defaults.host);
  s.port = file.readInteger(section, "Port", defaults.port);
  s.user = file.readString(section, "User", defaults.user);
  s.password = file.readString(section, "Password", defaults.password);
  s.database = file.readString(section, "Database", defaults.database);
  const std::string compress = file.readString(section, "Compress", defaults.compress ? "Y" : "N");
  s.compress = propertyIsTrue(compress);
  s.connectTimeout = readTimeout(file, section, "ConnectTimeout", defaults.connectTimeout);
  s.statementTimeout = readTimeout(file, section, "StatementTimeout", defaults.statementTimeout);
  // A mode the program does not know is refused by requireSettings; until then it takes the strictest.
  s.sslMode = sslModeFromText(file.readString(section, "SslMode", sslModeText(defaults.sslMode)))
                  .value_or(SslMode::VerifyIdentity);
  s.sslCa = file.readString(section, "SslCa", defaults.sslCa);
  return s;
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
  s.canteen = readCanteenSettings(file);
  s.web = readWebSettings(file);
  s.schoolIco = readSchoolIco(file);
  s.fileMissing = !isExistingFile(file.path());
  // A password is there when its key is, with anything but the placeholder of the shipped file.
  const auto passwordMissing = [&file](const std::string& section) {
    return !file.contains(section, "Password") || file.readString(section, "Password", "") == kPasswordPlaceholder;
  };
  s.canteenPasswordMissing = passwordMissing("LogONms");
  s.webPasswordMissing = passwordMissing("Web");
  const std::string sslMode = file.readString("Web", "SslMode", sslModeText(s.web.sslMode));
  if (!sslModeFromText(sslMode)) s.webSslModeInvalid = sslMode;
  const std::string canteenSslMode = file.readString("LogONms", "SslMode", sslModeText(s.canteen.sslMode));
  if (!sslModeFromText(canteenSslMode)) s.canteenSslModeInvalid = canteenSslMode;
  return s;
}

void requireSettings(const ProgramSettings& settings, bool web, bool canteen) {
  // Messages are Windows-1250, whatever the system's paths are in; the path stands on a line of its own, so that a
  // box never breaks it.
  const std::string inFile = cz("V souboru nastavení\n") + pathText(settings.path) + "\n";
  if (settings.fileMissing && (web || canteen)) throw AppError::settingsFileMissing({settings.path});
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
  if (web && settings.webPasswordMissing)
    throw AppError::settings(inFile + cz("chybí heslo k webové databázi: klíč Password v oddílu [Web]."));
  if (canteen && settings.canteenPasswordMissing)
    throw AppError::settings(inFile + cz("chybí heslo k databázi stravného: klíč Password v oddílu [LogONms]."));
}
