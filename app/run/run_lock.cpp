/*
 * Takes the file lock on construction or throws; lock_ owns the FileLock, so the lock ends with
 * the object.
 */
#include "app/run/run_lock.h"

#include "app/run/state_folder.h"
#include "base/error.h"
#include "base/platform.h"

RunLock::RunLock(const std::string& ico, const WebSettings& web) {
  lock_ = std::make_unique<FileLock>(schoolStateStem(ico, web) + ".lock");
  if (!lock_->held()) throw AppError::runInProgress(ico, web.host, web.port, web.database);
}

RunLock::~RunLock() = default;
