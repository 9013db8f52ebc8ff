/*
 * Checks the text helpers on Windows-1250 byte strings: padding, fields between separators,
 * character replacement, search, case-blind replacement, trimming, comparison and case mapping.
 * Most tests run a table of cases through one helper and name the failing case in the message.
 * Czech literals go through `cz`, so each letter is one byte; padding "oběd" to 10 adds six
 * blanks.
 */
#include "base/text_utils.h"

#include <gtest/gtest.h>

#include <QChar>

#include "base/cp1250.h"

namespace {

// One padding case; the function pointer lets PadLeft and PadRight share a table.
struct PadCase {
  const char* name;
  std::string (*pad)(std::string_view, int);
  std::string text;
  int width;
  std::string expected;
};

TEST(TextUtils, Padding) {
  const PadCase cases[] = {
      {"right, Czech letter counts one", PadRight, cz("oběd"), 10, cz("oběd      ")},
      {"left, digits", PadLeft, "12", 5, "   12"},
      {"left, longer never cut", PadLeft, "123456", 5, "123456"},
      {"right, longer never cut", PadRight, "123456", 5, "123456"},
      {"right, empty", PadRight, "", 3, "   "},
      {"left, exact width", PadLeft, "abc", 3, "abc"},
      {"left, width 0", PadLeft, "ab", 0, "ab"},
      {"right, negative width", PadRight, "ab", -4, "ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.pad(c.text, c.width), c.expected) << c.name;
  EXPECT_EQ(PadLeftWith("7", '0', 3), "007");
  EXPECT_EQ(PadRightWith("7", '*', 3), "7**");
}

// Fields are counted from 0 between separators. An index that is negative or past the last field
// gives "", and a trailing separator ends in an empty last field: "ab|cd|" field 2 is "".
TEST(TextUtils, FieldAt) {
  struct Case {
    std::string text;
    int index;
    std::string expected;
  } cases[] = {
      {"a|b|c", 0, "a"}, {"a|b|c", 1, "b"}, {"a|b|c", 2, "c"}, {"a|b|c", 3, ""},
      {"a|b|c", -1, ""}, {"a||c", 1, ""},   {"a||c", 2, "c"},  {"|b", 0, ""},
      {"|b", 1, "b"},    {"", 0, ""},       {"", 5, ""},       {"20160104|setup.exe|", 1, "setup.exe"},
      {"ab|cd|", 2, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FieldAt(c.text, '|', c.index), c.expected) << c.text << " field " << c.index;
}

TEST(TextUtils, ReplaceChar) {
  EXPECT_EQ(ReplaceChar("12,50", ',', "."), "12.50");
  EXPECT_EQ(ReplaceChar("1,2,3", ',', ""), "123");
  EXPECT_EQ(ReplaceChar("a,b", ',', ",,"), "a,,b");  // the replacement is not searched again
  EXPECT_EQ(ReplaceChar("", ',', "."), "");
}

// Results are 1-based positions, with 0 for not found. A start below 1 searches from the beginning
// ("abcb" from -7 gives 2). A start past the end, an empty needle, or a needle longer than the
// text gives 0.
TEST(TextUtils, FindFrom) {
  struct Case {
    std::string needle, text;
    int start, expected;
  } cases[] = {
      {"b", "abcb", 3, 4},  {"b", "abcb", 5, 0},     {"b", "abcb", 0, 2}, {"b", "abcb", 1, 2},
      {"b", "abcb", -7, 2}, {"b", "abcb", 4, 4},     {"", "abcb", 1, 0},  {"x", "abcb", 1, 0},
      {"cb", "abcb", 2, 3}, {"abcbz", "abcb", 1, 0}, {"a", "", 1, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FindFrom(c.needle, c.text, c.start), c.expected) << c.needle << " in " << c.text << " from " << c.start;
}

// Matches are taken left to right without overlap ("aaa" with "aa" gives "ba"), and inserted text
// is not searched again. An empty needle leaves the text as it is. Case-blindness covers Czech
// letters and the ASCII brackets of a URL template.
TEST(TextUtils, ReplaceAllNoCase) {
  struct Case {
    std::string text, needle, replacement, expected;
  } cases[] = {
      {"Abc.ABC", "abc", "|", "|.|"},
      {"aaa", "aa", "b", "ba"},
      {"a", "a", "aa", "aa"},
      {"xAx", "a", "aAa", "xaAax"},
      {"abc", "", "z", "abc"},
      {"aXbXc", "x", "", "abc"},
      {"xxxx", "x", "", ""},
      {"abab", "ab", "", ""},
      {cz("ŘEPA řepa"), cz("řepa"), cz("mrkev"), cz("mrkev mrkev")},
      {"http://HOST/soubory/[verze]", "[VERZE]", "lunvera.txt", "http://HOST/soubory/lunvera.txt"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReplaceAllNoCase(c.text, c.needle, c.replacement), c.expected) << c.text << " / " << c.needle;
}

TEST(TextUtils, TrimSetAndSameTextNoCase) {
  struct Trim {
    const char* name;
    std::string text;
    std::string_view blanks;
    std::string expected;
  } trims[] = {
      {"default set: blanks, tabs, CR LF", " \t\r\nab c\r\n", " \t\r\n", "ab c"},
      {"only blanks", " \t ", " \t\r\n", ""},
      {"own set keeps CR", " a\r ", " ", "a\r"},
      {"control characters and NUL", std::string("\x01\0 v\x1f", 5), kBlankOrControl, "v"},
      {"letters above the blank stay", cz(" čí "), kBlankOrControl, cz("čí")},
  };
  // Characters in `blanks` are stripped from both ends only; inner ones such as the blank in "ab
  // c" stay.
  for (const auto& c : trims) EXPECT_EQ(std::string(trimSet(c.text, c.blanks)), c.expected) << c.name;

  EXPECT_TRUE(sameTextNoCase(cz("Jídelna"), cz("JÍDELNA")));
  EXPECT_TRUE(sameTextNoCase("", ""));
  EXPECT_FALSE(sameTextNoCase("LogONms", "LogONm"));
  // No accent folding: only case is ignored.
  EXPECT_FALSE(sameTextNoCase(cz("ř"), "r"));
}

TEST(TextUtils, UpperTextCzechAndAscii) {
  EXPECT_EQ(UpperText(cz("příliš žluťoučký kůň úpěl ďábelské ódy")), cz("PŘÍLIŠ ŽLUŤOUČKÝ KŮŇ ÚPĚL ĎÁBELSKÉ ÓDY"));
  // Letters of other Central European languages are mapped too; ß and symbols have no single upper
  // byte and stay.
  EXPECT_EQ(UpperText(cz("ľąśźłşż ß÷˙µ 09[]{}")), cz("ĽĄŚŹŁŞŻ ß÷˙µ 09[]{}"));
  EXPECT_EQ(lowerText(cz("ŽLUŤOUČKÝ Ľ ß")), cz("žluťoučký ľ ß"));
}

// Every byte's upper-case form agrees with the Unicode rule where Windows-1250 has it; otherwise the byte stays.
TEST(TextUtils, UpperTextWholeCodePage) {
  // Byte 0 is left out, so index i holds byte i + 1, as the failure message prints.
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  const std::string upper = UpperText(all);
  ASSERT_EQ(upper.size(), all.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    const std::string one(1, all[i]);
    const QChar original = toQString(one).at(0);
    const QChar wanted = original.toUpper();
    std::string expected = one;
    const std::string back = fromQString(QString(wanted));
    // The upper form is encoded back to the code page; "?" means it has no byte there, so the byte
    // is expected unchanged.
    if (wanted != original && back != "?") expected = back;
    EXPECT_EQ(upper.substr(i, 1), expected) << "byte 0x" << std::hex << (i + 1);
  }
}

}  // namespace
