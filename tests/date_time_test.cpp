// Date-time values: the day count, the literals and the display form.
#include "base/date_time.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Joining the three forms lets one comparison per case check them all.
std::string allForms(DateTime value) {
  return dateLiteral(value) + " | " + dateTimeLiteral(value) + " | " + displayDateTime(value);
}

TEST(DateTime, Formats) {
  struct Case {
    const char* name;
    DateTime value;
    std::string expected;
  };
  // Values count days from 30.12.1899, and the fraction is the time of day. For a negative value
  // the time counts forward from that day's midnight: -1.25 is day -1 (29.12.1899) plus a quarter
  // day, 06:00. A value 1e-10 days short of midnight rounds up to the next day. 59.999 s shows as
  // 00:00:59, so the display drops the milliseconds.
  const Case cases[] = {
      {"day 0 (NULL)", 0, "1899-12-30 | 1899-12-30 00:00:00 | 30.12.1899 00:00:00"},
      {"day 1", 1, "1899-12-31 | 1899-12-31 00:00:00 | 31.12.1899 00:00:00"},
      {"noon of day 2", 2.5, "1900-01-01 | 1900-01-01 12:00:00 | 1.1.1900 12:00:00"},
      {"negative day with time", -1.25, "1899-12-29 | 1899-12-29 06:00:00 | 29.12.1899 06:00:00"},
      {"a leap day", 36585, "2000-02-29 | 2000-02-29 00:00:00 | 29.2.2000 00:00:00"},
      {"seconds", 42373 + (7 * 3600 + 5 * 60 + 9) / 86400.0, "2016-01-04 | 2016-01-04 07:05:09 | 4.1.2016 07:05:09"},
      {"a hair before midnight rounds to the next day", 42373 + 1 - 1e-10,
       "2016-01-05 | 2016-01-05 00:00:00 | 5.1.2016 00:00:00"},
      {"999 ms stay in their second", 42373 + 59.999 / 86400.0, "2016-01-04 | 2016-01-04 00:00:59 | 4.1.2016 00:00:59"},
      {"negative value a hair before its day", -1.9999999999, "1899-12-28 | 1899-12-28 00:00:00 | 28.12.1899 00:00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(allForms(c.value), c.expected) << c.name;
}

// The samples reach from 1753 to the last millisecond-aligned moment of 9999 and include
// milliseconds. Each one must decode back to the same parts.
TEST(DateTime, EncodeDecodeRoundTrip) {
  const DateTimeParts samples[] = {
      {1899, 12, 30, 0, 0, 0, 0}, {2016, 1, 4, 7, 5, 9, 0},        {1899, 12, 29, 6, 0, 0, 0},
      {1753, 1, 1, 0, 0, 0, 3},   {9999, 12, 31, 23, 59, 59, 997}, {2024, 2, 29, 12, 30, 45, 500},
  };
  for (const DateTimeParts& p : samples) {
    const DateTimeParts back = decodeDateTime(encodeDateTime(p));
    EXPECT_EQ(std::to_string(back.year) + "-" + std::to_string(back.month) + "-" + std::to_string(back.day) + " " +
                  std::to_string(back.hour) + ":" + std::to_string(back.minute) + ":" + std::to_string(back.second) +
                  "." + std::to_string(back.millisecond),
              std::to_string(p.year) + "-" + std::to_string(p.month) + "-" + std::to_string(p.day) + " " +
                  std::to_string(p.hour) + ":" + std::to_string(p.minute) + ":" + std::to_string(p.second) + "." +
                  std::to_string(p.millisecond));
  }
  // Two exact values pin down the encoding itself, not just the round trip.
  EXPECT_EQ(encodeDateTime({2016, 1, 4, 0, 0, 0, 0}), 42373.0);
  EXPECT_EQ(encodeDateTime({1899, 12, 29, 6, 0, 0, 0}), -1.25);
}

// Digits past milliseconds are cut off, so ".1234567" reads as 123 ms. A zero date, empty text,
// the d.M.yyyy form, month 13 or hour 25 all read as 0, which is 30.12.1899.
TEST(DateTime, ParseLiteral) {
  struct Case {
    std::string text;
    std::string expected;  // dateTimeLiteral of the result, with milliseconds
  };
  // The millisecond is appended because dateTimeLiteral shows whole seconds only.
  auto render = [](DateTime v) {
    const DateTimeParts p = decodeDateTime(v);
    return dateTimeLiteral(v) + "." + std::to_string(p.millisecond);
  };
  const Case cases[] = {
      {"2016-01-04", "2016-01-04 00:00:00.0"},
      {"2016-01-04 07:05:09", "2016-01-04 07:05:09.0"},
      {"2016-01-04 07:05:09.123", "2016-01-04 07:05:09.123"},
      {"2016-01-04 07:05:09.1234567", "2016-01-04 07:05:09.123"},
      {"0000-00-00", "1899-12-30 00:00:00.0"},
      {"0000-00-00 00:00:00", "1899-12-30 00:00:00.0"},
      {"", "1899-12-30 00:00:00.0"},
      {"4.1.2016", "1899-12-30 00:00:00.0"},
      {"2016-13-01", "1899-12-30 00:00:00.0"},
      {"2016-01-04 25:00:00", "1899-12-30 00:00:00.0"},
  };
  for (const Case& c : cases) EXPECT_EQ(render(parseDateTimeLiteral(c.text)), c.expected) << c.text;
}

TEST(DateTime, FixedClock) {
  // The fixed clock drives localNow: 0.75 of a day is 18:00. localToday drops the fraction.
  setClockForTesting(42373 + 0.75);
  EXPECT_EQ(dateTimeLiteral(localNow()), "2016-01-04 18:00:00");
  EXPECT_EQ(dateTimeLiteral(localToday()), "2016-01-04 00:00:00");
  setClockForTesting(-1);
  // The real clock again: somewhere after 2020 and today's date has no time of day.
  EXPECT_GT(localNow(), 43831.0);
  // Today must be a whole number of days, with no time of day left in it.
  EXPECT_EQ(localToday(), static_cast<double>(static_cast<long long>(localToday())));
}

}  // namespace
