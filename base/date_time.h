#pragma once
// Date-time values as the databases and the screen see them: a count of days with a fraction of a day,
// day 0 being 30 December 1899 (a NULL date column reads as day 0).

#include <ctime>
#include <string>

using DateTime = double;

struct DateTimeParts {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

/// REQUIRES: a valid calendar date and time of day.
DateTime encodeDateTime(const DateTimeParts& parts);
/// The calendar date and time of day of a value, rounded to the millisecond (negative values count backwards
/// from day 0 for the date, the fraction's absolute value being the time of day).
DateTimeParts decodeDateTime(DateTime value);

/// "yyyy-mm-dd"; the time of day is dropped. Day 0 gives 1899-12-30.
std::string dateLiteral(DateTime value);
/// "yyyy-mm-dd hh:nn:ss". Day 0 gives 1899-12-30 00:00:00.
std::string dateTimeLiteral(DateTime value);
/// "yyyy-mm-dd hh:nn:ss.fff" of the parts, which parseDateTimeLiteral reads back to the millisecond.
std::string dateTimeLiteralMs(const DateTimeParts& parts);
/// "d.m.yyyy hh:nn:ss", for the screen: 4.1.2016 07:05:09; day 0 gives 30.12.1899 00:00:00.
std::string displayDateTime(DateTime value);
/// "d.m.yyyy", for the screen: 4.1.2016; day 0 gives 30.12.1899.
std::string displayDate(DateTime value);
/// Reads "yyyy-mm-dd", "yyyy-mm-dd hh:nn:ss" or "yyyy-mm-dd hh:nn:ss.fff" (as the web database sends them);
/// anything else, and the zero date 0000-00-00, gives day 0.
DateTime parseDateTimeLiteral(const std::string& text);

/// The local calendar date and time of a moment, to the second (a leap second stays in its minute).
DateTimeParts localTimeParts(std::time_t moment);
/// The system's local calendar time of a moment, in the computer's time zone (date_time_<system>.cpp).
std::tm localCalendarTime(std::time_t moment);

/// The computer's local date and time now, and today's date at 00:00. Tests may fix the clock.
DateTime localNow();
DateTime localToday();
/// Makes localNow() return the given value (and localToday() its date); a negative value restores the real clock.
void setClockForTesting(DateTime fixedNow);
