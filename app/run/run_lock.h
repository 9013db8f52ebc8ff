#pragma once
// One transfer at a time per school and web database: the window and the command line hold a RunLock for the time
// of each run, whatever settings file or working folder they use.

#include <memory>
#include <string>

#include "db/web_connection.h"

class FileLock;

/// An exclusive lock (flock) on schoolStateStem(ico, web) + ".lock", held for the life of the object and released
/// by the system when the process ends, however it ends. The host is compared without regard to case; another
/// name or address of the same server is another lock: the run's WebRunLock, held on the web server, covers those
/// and other computers.
class RunLock {
 public:
  /// Takes the lock at once or throws AppError::runInProgress when another process holds it (AppError::fileCreate
  /// when the lock file cannot be made).
  RunLock(const std::string& ico, const WebSettings& web);
  ~RunLock();
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

 private:
  std::unique_ptr<FileLock> lock_;
};
