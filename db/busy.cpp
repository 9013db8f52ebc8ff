#include "db/busy.h"

namespace {
std::function<void(bool)>& handler() {
  static std::function<void(bool)> installed;
  return installed;
}
int depth = 0;
}  // namespace

void setBusyHandler(std::function<void(bool busy)> h) { handler() = std::move(h); }

BusyScope::BusyScope() {
  if (depth++ == 0 && handler()) handler()(true);
}

BusyScope::~BusyScope() {
  if (--depth == 0 && handler()) handler()(false);
}
