// Numbers read as text: the general form with a decimal comma.
#include "base/number_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Text input keeps its digits but loses trailing fraction zeros, a bare point, leading zeros and a
// plus sign: "-0.00" becomes "0", ".50" gains its "0" as "0,5", and an exponent prints as "E+20".
TEST(NumberText, DecimalText) {
  const std::pair<std::string, std::string> cases[] = {
      {"25.50", "25,5"}, {"30.00", "30"},   {"1234.56", "1234,56"}, {"0.00", "0"},
      {"-0.00", "0"},    {".50", "0,5"},    {"-.5", "-0,5"},        {"-12.30", "-12,3"},
      {"100", "100"},    {"007.50", "7,5"}, {"1.5e20", "1,5E+20"},  {"+3.10", "3,1"},
      {"0", "0"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(generalNumber(std::string_view(text)), expected) << text;
}

// 0.1 + 0.2 is not exactly 0.3 as a double, yet it still prints as "0,3".
TEST(NumberText, FloatingPoint) {
  const std::pair<double, std::string> cases[] = {
      {25.5, "25,5"}, {30, "30"}, {0.1 + 0.2, "0,3"}, {-1234.56, "-1234,56"}, {1e20, "1E+20"}, {0.0, "0"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(generalNumber(value), expected) << value;
}

}  // namespace
