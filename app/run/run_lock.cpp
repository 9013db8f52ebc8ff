#include "app/run/run_lock.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "app/run/state_folder.h"
#include "base/error.h"
#include "base/platform.h"

namespace {

// FNV-1a: a short, stable name for a path (the same on every run and build).
std::string pathHash(const std::string& path) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : path) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

}  // namespace

RunLock::RunLock(const std::string& settingsPath, const std::string& ico) {
  std::error_code ec;
  const std::string absolute = std::filesystem::weakly_canonical(settingsPath, ec).string();
  const std::string key = ec ? settingsPath : absolute;
  const std::string path = stateDirectory() + "/" + ico + "-" + pathHash(key) + ".lock";
  lock_ = std::make_unique<FileLock>(path);
  if (!lock_->held()) throw AppError::runInProgress(ico, key);
}

RunLock::~RunLock() = default;
