/*
 * Reads sections of the settings file into the connection and update settings, each key falling
 * back to the value of a default-constructed struct, and builds the running program's update
 * context from its directory and settings file.
 */
#include "app/program_settings.h"

#include "base/platform.h"
#include "db/connection_property.h"

CanteenSettings readCanteenSettings(const SettingsFile& file) {
  const std::string section = "LogONms";
  const CanteenSettings defaults;
  CanteenSettings s;
  s.host = file.readString(section, "IP", defaults.host);
  s.user = file.readString(section, "User", defaults.user);
  s.password = file.readString(section, "Password", defaults.password);
  s.port = file.readInteger(section, "SQLport", defaults.port);
  s.database = file.readString(section, "Database", defaults.database);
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
  // Compress is read as text, its default spelled "Y" or "N" from the struct's default, and then
  // judged by propertyIsTrue.
  const std::string compress = file.readString(section, "Compress", defaults.compress ? "Y" : "N");
  s.compress = propertyIsTrue(compress);
  return s;
}

UpdateSettings readUpdateSettings(const SettingsFile& file) {
  UpdateSettings s;
  s.host = file.readString("Update", "Host", s.host);
  s.publicKey = file.readString("Update", "PublicKey", s.publicKey);
  return s;
}

UpdateContext currentUpdateContext() {
  UpdateContext context;
  context.programDirectory = ProgramDirectory();
  // ProgramDirectory ends with the path separator, so the file name is appended directly.
  context.programFile = context.programDirectory + programFileName();
  context.settings = readUpdateSettings(SettingsFile(settingsFilePath()));
  return context;
}
