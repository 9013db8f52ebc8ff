#pragma once

#include <string>

/// A fresh temporary folder made the process's working directory for the life of the object; the destructor
/// returns to the previous working directory and removes the folder with everything in it (also a folder made
/// read-only by the test). Throws std::runtime_error when the folder cannot be made or entered.
class ScopedWorkDir {
 public:
  ScopedWorkDir();
  ~ScopedWorkDir();
  ScopedWorkDir(const ScopedWorkDir&) = delete;
  ScopedWorkDir& operator=(const ScopedWorkDir&) = delete;

  const std::string& path() const { return path_; }
  /// The folder's path joined with a file name.
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  std::string previous_;
};
