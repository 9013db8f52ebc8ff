// Connection property values that count as true ("Compress=yes").
#include "db/connection_property.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Words count as true whatever their case: yes, y, t, true. So does any whole number other than
// zero, with or without a sign. "-0" and "000" are zero, and a decimal, a trailing letter or "on"
// is false.
TEST(ConnectionProperty, IsTrue) {
  const std::pair<std::string, bool> cases[] = {
      {"yes", true},    {"YES", true},   {"Yes", true},  {"y", true},   {"T", true},   {"true", true},
      {"TrUe", true},   {"1", true},     {"-1", true},   {"42", true},  {"007", true}, {"+3", true},
      {"0", false},     {"000", false},  {"-0", false},  {"", false},   {"no", false}, {"N", false},
      {"false", false}, {"yess", false}, {"1.0", false}, {"1x", false}, {"-", false},  {"on", false},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(propertyIsTrue(value), expected) << "'" << value << "'";
}

}  // namespace
