#include "db/busy.h"

#include <atomic>

namespace {
std::function<void(bool)>& handler() {
  static std::function<void(bool)> installed;
  return installed;
}
// Scopes open now; the operation thread and the interface thread may both open them.
std::atomic<int> depth{0};
}  // namespace

void setBusyHandler(std::function<void(bool busy)> h) { handler() = std::move(h); }

BusyScope::BusyScope() {
  if (depth++ == 0 && handler()) handler()(true);
}

BusyScope::~BusyScope() {
  if (--depth == 0 && handler()) handler()(false);
}
