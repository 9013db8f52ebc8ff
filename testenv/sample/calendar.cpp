/*
 * Converts between Gregorian dates and a count of days since 1970-01-01, then parses and formats
 * such counts. dayOf maps a date to a count and civil maps it back. parseDay uses that round trip
 * to reject dates that do not exist, and every formatter goes through civil.
 */
#include "calendar.h"

#include <cstdio>
#include <ctime>

namespace {

// Proleptic Gregorian calendar conversions after Howard Hinnant's days_from_civil / civil_from_days.
void civil(int day, int& year, int& month, int& dayOfMonth) {
  const int z = day + 719468;
  // Flooring division into 400-year eras of 146097 days, because plain division would round
  // negative counts toward zero.
  const int era = (z >= 0 ? z : z - 146096) / 146097;
  const int doe = z - era * 146097;
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int mp = (5 * doy + 2) / 153;
  dayOfMonth = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = yoe + era * 400 + (month <= 2 ? 1 : 0);
}

}  // namespace

int dayOf(int year, int month, int day) {
  // Years are counted from March, so January and February belong to the previous year and the leap
  // day falls at a year's end.
  year -= month <= 2 ? 1 : 0;
  const int era = (year >= 0 ? year : year - 399) / 400;
  const int yoe = year - era * 400;
  const int doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

int today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return dayOf(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

bool parseDay(const std::string& text, int& day) {
  int year = 0, month = 0, dayOfMonth = 0;
  char tail = 0;
  // The trailing %c is filled only when text follows the date, which makes sscanf return 4 instead
  // of 3.
  if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &dayOfMonth, &tail) != 3)
    return false;
  if (month < 1 || month > 12 || dayOfMonth < 1 || dayOfMonth > 31) return false;
  day = dayOf(year, month, dayOfMonth);
  int y, m, d;
  civil(day, y, m, d);
  // Day numbers past a month's end roll over: 2015-02-30 gives the day of 2015-03-02, whose round
  // trip no longer matches, so the text is rejected.
  return y == year && m == month && d == dayOfMonth;
}

int weekday(int day) {
  // The added 7 turns a negative remainder positive: day -1 gives (-1 + 11) % 7 = 3, a Wednesday.
  return ((day % 7) + 7 + 4) % 7;  // 1970-01-01 was a Thursday
}

std::string isoDate(int day) {
  int y, m, d;
  civil(day, y, m, d);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
  return text;
}

std::string isoDateTime(int day, int seconds) {
  char time[32];
  // 3725 seconds give " 01:02:05".
  std::snprintf(time, sizeof time, " %02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return isoDate(day) + time;
}

std::string dayText(int day) {
  static const char* const names[] = {"neděle", "pondělí", "úterý", "středa", "čtvrtek", "pátek", "sobota"};
  int y, m, d;
  civil(day, y, m, d);
  char text[16];
  std::snprintf(text, sizeof text, "%02d.%02d.%02d ", d, m, y % 100);
  return text + std::string(names[weekday(day)]);
}

void yearMonth(int day, int& year, int& month) {
  int dayOfMonth;
  civil(day, year, month, dayOfMonth);
}
