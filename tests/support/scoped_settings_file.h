#pragma once

#include <string>

#include "db/canteen_connection.h"
#include "db/web_connection.h"

/// The text of a settings file whose sections [LogONms] and [Web] name the servers of `canteen` and `web`: host,
/// port, user, password and database; every other key left at its default.
std::string settingsText(const WebSettings& web, const CanteenSettings& canteen, const std::string& ico = "60418273");

/// The settings file "lunvera.ini" beside the test program for the life of the object; an existing one is put
/// back afterwards.
class ScopedSettingsFile {
 public:
  explicit ScopedSettingsFile(const std::string& content);
  ~ScopedSettingsFile();
  ScopedSettingsFile(const ScopedSettingsFile&) = delete;
  ScopedSettingsFile& operator=(const ScopedSettingsFile&) = delete;

  void rewrite(const std::string& content);

 private:
  std::string path_;
  bool saved_ = false;
};
