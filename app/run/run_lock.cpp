#include "app/run/run_lock.h"

#include <cctype>
#include <cstdint>
#include <cstdio>

#include "app/run/state_folder.h"
#include "base/error.h"
#include "base/platform.h"

namespace {

// FNV-1a: a short, stable name for a text (the same on every run and build).
std::string textHash(const std::string& text) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

}  // namespace

RunLock::RunLock(const std::string& ico, const WebSettings& web) {
  std::string host = web.host;
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string key = host + "\n" + std::to_string(web.port) + "\n" + web.database;
  const std::string path = stateDirectory() + "/" + ico + "-" + textHash(key) + ".lock";
  lock_ = std::make_unique<FileLock>(path);
  if (!lock_->held()) throw AppError::runInProgress(ico, web.host, web.port, web.database);
}

RunLock::~RunLock() = default;
