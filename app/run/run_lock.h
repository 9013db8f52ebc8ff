#pragma once
// One transfer at a time per school: the window and the command line hold a RunLock for the time of each run.

#include <memory>
#include <string>

class FileLock;

/// An exclusive lock (flock) on "<stateDirectory()>/<ico>-<hash of the settings file's absolute path>.lock",
/// held for the life of the object and released by the system when the process ends, however it ends.
class RunLock {
 public:
  /// Takes the lock at once or throws AppError::runInProgress when another process holds it (AppError::fileCreate
  /// when the lock file cannot be made).
  RunLock(const std::string& settingsPath, const std::string& ico);
  ~RunLock();
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

 private:
  std::unique_ptr<FileLock> lock_;
};
