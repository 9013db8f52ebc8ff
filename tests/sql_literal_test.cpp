// Text literals of both databases.
#include "db/sql_literal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each row pairs one input with the literal expected from webText and from canteenText.
struct Case {
  std::string text, web, canteen;
};

TEST(SqlLiteral, Cases) {
  using namespace std::string_literals;
  // The `s` suffix keeps embedded NULs, so "a\0b"s has three bytes; a plain literal would stop at
  // the NUL. Both forms double a quote. Only webText doubles a backslash and writes NUL as \0
  // inside the quotes. canteenText joins pieces with "+", puts NUL and some high bytes outside
  // quotes as CHAR(n), and drops the quotes when nothing is left between them, so "\0" gives just
  // CHAR(0).
  const Case cases[] = {
      {"", "''", "''"},
      {"Novák", "'Novák'", "'Novák'"},
      {"O'Neil", "'O''Neil'", "'O''Neil'"},
      {"''", "''''''", "''''''"},
      {"C:\\", "'C:\\\\'", "'C:\\'"},
      {"x\\'); DELETE FROM zaci; --", "'x\\\\''); DELETE FROM zaci; --'", "'x\\''); DELETE FROM zaci; --'"},
      {"a\0b"s, "'a\\0b'", "'a'+CHAR(0)+'b'"},
      {"\0"s, "'\\0'", "CHAR(0)"},
      {"\0'\x81"s, "'\\0''\x81'", "CHAR(0)+''''+CHAR(129)"},
      {"a\x83\x88\x90\x98", "'a\x83\x88\x90\x98'", "'a'+CHAR(131)+CHAR(136)+CHAR(144)+CHAR(152)"},
      {"\x01\x8a\xff", "'\x01\x8a\xff'", "'\x01\x8a\xff'"},
      {"\"quoted\"", "'\"quoted\"'", "'\"quoted\"'"},
      {"line\r\nbreak", "'line\r\nbreak'", "'line\r\nbreak'"},
  };
  for (const Case& c : cases) {
    // Streaming c.text names the input of a failing row.
    EXPECT_EQ(webText(c.text), c.web) << c.text;
    EXPECT_EQ(canteenText(c.text), c.canteen) << c.text;
  }
}

}  // namespace
