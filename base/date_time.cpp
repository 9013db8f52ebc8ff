/*
 * Converts between DateTime values and calendar parts by way of whole-day numbers counted from
 * 1970-01-01, offset by dayZero so that 30 December 1899 is day 0. The literal and display
 * functions decode first and then format; parseDateTimeLiteral checks fixed positions and then
 * encodes. localNow reads the system clock through localTimeParts unless setClockForTesting has
 * set clockFixed, in which case it returns fixedClock; localToday builds on localNow.
 */
#include "base/date_time.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

constexpr long long msPerDay = 86400000;

// Days since 1970-01-01 of a civil date (proleptic Gregorian calendar).
long long daysFromCivil(long long y, unsigned m, unsigned d) {
  // Counting years from March puts the leap day last: January 2000 counts in year 1999, and a
  // January doy is 306 + d - 1.
  y -= m <= 2;
  // Eras are 400-year cycles of 146097 days; the adjustment makes the division round down for
  // negative years.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

void civilFromDays(long long z, int& year, int& month, int& day) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long y = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2));
}

// 1970-01-01 lies 25569 days after 1899-12-30, so this is -25569.
const long long dayZero = daysFromCivil(1899, 12, 30);

bool clockFixed = false;
DateTime fixedClock = 0;

// Reads `count` decimal digits at `pos`; a short text or a non-digit clears `ok` and gives 0, and
// `ok` is never set back to true, so one check after several calls covers them all.
int digits(const std::string& text, size_t pos, size_t count, bool& ok) {
  if (pos + count > text.size()) {
    ok = false;
    return 0;
  }
  int value = 0;
  for (size_t i = pos; i < pos + count; ++i) {
    if (text[i] < '0' || text[i] > '9') {
      ok = false;
      return 0;
    }
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// The fixed-width digits of a literal, as "%0<width>d" writes them; false when `value` does not fit.
bool putDigits(char*& out, int value, int width) {
  static const int limits[] = {1, 10, 100, 1000, 10000};
  // limits[width] is 10 to the power width, so width must be 0 to 4: a 5-digit year or a negative
  // value does not fit.
  if (value < 0 || value >= limits[width]) return false;
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  out += width;
  return true;
}

// "yyyy-mm-dd", then " hh:nn:ss" (time) and ".fff" (milliseconds), written by hand: an upload formats a date
// for every row it sends. Values outside the fixed widths take the printf form, which these texts equal.
std::string literalOf(const DateTimeParts& p, bool time, bool milliseconds) {
  char buf[64];
  char* out = buf;
  bool fits = putDigits(out, p.year, 4);
  *out++ = '-';
  fits = fits && putDigits(out, p.month, 2);
  *out++ = '-';
  fits = fits && putDigits(out, p.day, 2);
  if (fits && time) {
    *out++ = ' ';
    fits = putDigits(out, p.hour, 2);
    *out++ = ':';
    fits = fits && putDigits(out, p.minute, 2);
    *out++ = ':';
    fits = fits && putDigits(out, p.second, 2);
    if (fits && milliseconds) {
      *out++ = '.';
      fits = putDigits(out, p.millisecond, 3);
    }
  }
  if (fits) return std::string(buf, static_cast<size_t>(out - buf));
  if (!time)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.year, p.month, p.day);
  else if (!milliseconds)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute, p.second);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", p.year, p.month, p.day, p.hour, p.minute,
                  p.second, p.millisecond);
  return buf;
}

}  // namespace

DateTime encodeDateTime(const DateTimeParts& p) {
  // Example: 1899-12-29 12:00 gives days -1 and time 0.5, so -1.5; decodeDateTime reads it back to
  // the same parts.
  const double days = static_cast<double>(daysFromCivil(p.year, p.month, p.day) - dayZero);
  const double time =
      ((p.hour * 3600.0 + p.minute * 60.0 + p.second) * 1000.0 + p.millisecond) / static_cast<double>(msPerDay);
  // Before day 0 the whole part counts backwards while the fraction still counts forwards into the day.
  return days < 0 ? days - time : days + time;
}

DateTimeParts decodeDateTime(DateTime value) {
  DateTimeParts parts;
  // NaN and infinities give the default parts, day 0 at midnight.
  if (!std::isfinite(value)) return parts;
  long long days = static_cast<long long>(std::trunc(value));
  // The fraction's absolute value is the time of day, matching encodeDateTime's sign rule.
  long long ms = std::llround(std::fabs(value - static_cast<double>(days)) * static_cast<double>(msPerDay));
  if (ms >= msPerDay) {  // rounding reached the next midnight
    ms -= msPerDay;
    days += value < 0 ? -1 : 1;
  }
  civilFromDays(days + dayZero, parts.year, parts.month, parts.day);
  parts.hour = static_cast<int>(ms / 3600000);
  parts.minute = static_cast<int>(ms / 60000 % 60);
  parts.second = static_cast<int>(ms / 1000 % 60);
  parts.millisecond = static_cast<int>(ms % 1000);
  return parts;
}

std::string dateLiteral(DateTime value) { return literalOf(decodeDateTime(value), false, false); }

std::string dateTimeLiteral(DateTime value) { return literalOf(decodeDateTime(value), true, false); }

std::string dateTimeLiteralMs(const DateTimeParts& parts) { return literalOf(parts, true, true); }

std::string displayDateTime(DateTime value) {
  const DateTimeParts p = decodeDateTime(value);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%d.%d.%04d %02d:%02d:%02d", p.day, p.month, p.year, p.hour, p.minute, p.second);
  return buf;
}

std::string displayDate(DateTime value) {
  const DateTimeParts p = decodeDateTime(value);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d.%d.%04d", p.day, p.month, p.year);
  return buf;
}

DateTime parseDateTimeLiteral(const std::string& text) {
  bool ok = true;
  DateTimeParts p;
  p.year = digits(text, 0, 4, ok);
  p.month = digits(text, 5, 2, ok);
  p.day = digits(text, 8, 2, ok);
  // ok is checked first, so text[4] and text[7] are read only when the text has at least 10
  // characters.
  if (!ok || text[4] != '-' || text[7] != '-') return 0;
  if (text.size() > 10) {
    if (text[10] != ' ' && text[10] != 'T') return 0;
    p.hour = digits(text, 11, 2, ok);
    p.minute = digits(text, 14, 2, ok);
    p.second = digits(text, 17, 2, ok);
    if (!ok || text[13] != ':' || text[16] != ':') return 0;
    if (text.size() > 19) {
      // A dot with no digits after it is rejected.
      if (text[19] != '.' || text.size() == 20) return 0;
      // Fractions of a second of any length, rounded to the millisecond.
      double fraction = 0, scale = 0.1;
      for (size_t i = 20; i < text.size(); ++i, scale /= 10) {
        if (text[i] < '0' || text[i] > '9') return 0;
        fraction += (text[i] - '0') * scale;
      }
      const long long ms = std::llround(fraction * 1000);
      // Clamped so a fraction like .9996, which rounds to 1000, stays in its second instead of
      // carrying.
      if (ms >= 1000) {
        p.millisecond = 999;
      } else {
        p.millisecond = static_cast<int>(ms);
      }
    }
  }
  // Month, day and time fields are range-checked here; 0000-00-00 fails on month 0 and gives day
  // 0.
  if (p.month < 1 || p.month > 12 || p.day < 1 || p.day > 31 || p.hour > 23 || p.minute > 59 || p.second > 59) return 0;
  return encodeDateTime(p);
}

DateTimeParts localTimeParts(std::time_t moment) {
  const std::tm local = localCalendarTime(moment);
  DateTimeParts p;
  p.year = local.tm_year + 1900;
  p.month = local.tm_mon + 1;
  p.day = local.tm_mday;
  p.hour = local.tm_hour;
  p.minute = local.tm_min;
  p.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second stays in its minute
  return p;
}

DateTime localNow() {
  if (clockFixed) return fixedClock;
  const long long ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  // Milliseconds are split off so the calendar conversion sees whole seconds.
  DateTimeParts p = localTimeParts(static_cast<std::time_t>(ms / 1000));
  p.millisecond = static_cast<int>(ms % 1000);
  return encodeDateTime(p);
}

DateTime localToday() {
  DateTimeParts p = decodeDateTime(localNow());
  // The date of localNow, so a fixed test clock fixes today too.
  p.hour = p.minute = p.second = p.millisecond = 0;
  return encodeDateTime(p);
}

void setClockForTesting(DateTime fixedNow) {
  // Zero fixes the clock at day 0; only negative values restore the real clock.
  clockFixed = fixedNow >= 0;
  fixedClock = fixedNow;
}
