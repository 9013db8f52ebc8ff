// Text for a console is written in whole characters: the bytes of a character cut by a flush wait for the rest.
#include "base/console_text.h"

#include <gtest/gtest.h>

#include <string>

TEST(ConsoleText, WholeCharactersOnly) {
  const struct {
    const char* name;
    std::string bytes;
    size_t complete;
  } cases[] = {
      {"empty", "", 0},
      {"plain", "sync", 4},
      {"Czech letters whole", "Přeneseno", 10},
      {"two-byte letter cut", "P\xC5", 1},
      {"three-byte quote cut after one byte", "a\xE2", 1},
      {"three-byte quote cut after two bytes", "a\xE2\x80", 1},
      {"three-byte quote whole", "a\xE2\x80\x9C", 4},
      {"four-byte character cut after three bytes", "a\xF0\x9F\x98", 1},
      {"stray continuation bytes are not held", "\x80\x80", 2},
      {"a byte that starts no character is not held", "a\xFF", 2},
      {"a lead byte after a whole letter", "\xC5\x99\xC5", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(completeUtf8Length(c.bytes), c.complete) << c.name;
}
