/*
 * Writes a test's settings file into the program's directory, moving any existing lunvera.ini
 * aside to lunvera.ini.saved and back when the object goes.
 */
#include "scoped_settings_file.h"

#include <cstdio>
#include <fstream>

#include "base/platform.h"

std::string settingsText(const WebSettings& web, const CanteenSettings& canteen, const std::string& ico) {
  // Every line ends in CRLF, and the values are inserted exactly as given.
  return "[LogONms]\r\nICO=" + ico + "\r\nIP=" + canteen.host + "\r\nSQLport=" + std::to_string(canteen.port) +
         "\r\nUser=" + canteen.user + "\r\nPassword=" + canteen.password + "\r\nDatabase=" + canteen.database +
         "\r\n[Web]\r\nHost=" + web.host + "\r\nPort=" + std::to_string(web.port) + "\r\nUser=" + web.user +
         "\r\nPassword=" + web.password + "\r\nDatabase=" + web.database + "\r\n";
}

ScopedSettingsFile::ScopedSettingsFile(const std::string& content) : path_(ProgramDirectory() + "lunvera.ini") {
  // A failed rename, as when no file exists yet, leaves saved_ false, so the destructor only
  // deletes the test's file.
  saved_ = std::rename(path_.c_str(), (path_ + ".saved").c_str()) == 0;
  rewrite(content);
}

ScopedSettingsFile::~ScopedSettingsFile() {
  std::remove(path_.c_str());
  if (saved_) std::rename((path_ + ".saved").c_str(), path_.c_str());
}

void ScopedSettingsFile::rewrite(const std::string& content) { std::ofstream(path_, std::ios::binary) << content; }
