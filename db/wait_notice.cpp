/*
 * Keeps each thread's waits as a stack: a WaitScope pushes its wait and tells the handler, and its
 * destructor pops it and tells the now innermost wait, or null when none is left.
 */
#include "db/wait_notice.h"

#include <mutex>
#include <vector>

namespace {

std::mutex handlerMutex;
std::function<void(const DatabaseWait*)>& handler() {
  static std::function<void(const DatabaseWait*)> installed;
  return installed;
}

// The calling thread's waits, the innermost last.
thread_local std::vector<DatabaseWait> waits;

void tell(const DatabaseWait* wait) {
  std::function<void(const DatabaseWait*)> h;
  {
    std::lock_guard lock(handlerMutex);
    // The handler is copied under the lock and called outside it, so a handler may install another
    // without deadlock.
    h = handler();
  }
  if (h) h(wait);
}

}  // namespace

void setWaitHandler(std::function<void(const DatabaseWait* wait)> h) {
  std::lock_guard lock(handlerMutex);
  handler() = std::move(h);
}

WaitScope::WaitScope(DatabaseWait::Database database, bool connecting, int limitSeconds) {
  waits.push_back({database, connecting, limitSeconds, std::chrono::steady_clock::now()});
  tell(&waits.back());
}

WaitScope::~WaitScope() {
  waits.pop_back();
  tell(waits.empty() ? nullptr : &waits.back());
}
