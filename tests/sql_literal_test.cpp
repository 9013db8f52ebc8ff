// Text literals of both databases.
#include "db/sql_literal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  std::string text, web, canteen;
};

TEST(SqlLiteral, Cases) {
  using namespace std::string_literals;
  const Case cases[] = {
      {"", "''", "''"},
      {"Novák", "'Novák'", "'Novák'"},
      {"O'Neil", "'O''Neil'", "'O''Neil'"},
      {"''", "''''''", "''''''"},
      {"C:\\", "'C:\\\\'", "'C:\\'"},
      {"x\\'); DELETE FROM zaci; --", "'x\\\\''); DELETE FROM zaci; --'", "'x\\''); DELETE FROM zaci; --'"},
      {"a\0b"s, "'a\\0b'", "'a\0b'"s},
      {"\"quoted\"", "'\"quoted\"'", "'\"quoted\"'"},
      {"line\r\nbreak", "'line\r\nbreak'", "'line\r\nbreak'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(webText(c.text), c.web) << c.text;
    EXPECT_EQ(canteenText(c.text), c.canteen) << c.text;
  }
}

}  // namespace
