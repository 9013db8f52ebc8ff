#include "scoped_settings_file.h"

#include <cstdio>
#include <fstream>

#include "base/platform.h"

ScopedSettingsFile::ScopedSettingsFile(const std::string& content) : path_(ProgramDirectory() + "lunvera.ini") {
  saved_ = std::rename(path_.c_str(), (path_ + ".saved").c_str()) == 0;
  rewrite(content);
}

ScopedSettingsFile::~ScopedSettingsFile() {
  std::remove(path_.c_str());
  if (saved_) std::rename((path_ + ".saved").c_str(), path_.c_str());
}

void ScopedSettingsFile::rewrite(const std::string& content) { std::ofstream(path_, std::ios::binary) << content; }
