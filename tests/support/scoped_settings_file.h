#pragma once

#include <string>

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
