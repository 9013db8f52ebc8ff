// The busy pointer: only the outermost of nested busy scopes switches it.
#include "db/busy.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Busy, NestedScopesSwitchOnceEachWay) {
  std::string events;
  setBusyHandler([&](bool busy) { events += busy ? "on " : "off "; });
  {
    BusyScope outer;
    {
      BusyScope inner;
      BusyScope innermost;
    }
    events += "| ";
  }
  { BusyScope again; }
  setBusyHandler(nullptr);
  { BusyScope withoutHandler; }
  EXPECT_EQ(events, "on | off on off ");
}

}  // namespace
