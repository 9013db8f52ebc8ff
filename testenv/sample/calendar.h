#pragma once
// Calendar days for the sample data: a day is a count of days since 1970-01-01, so that adding days,
// finding weekdays and formatting need no time zone.

#include <string>

/// The day of a calendar date. REQUIRES: a valid date.
int dayOf(int year, int month, int day);

/// The local calendar date of this computer, as a day.
int today();

/// Parses "yyyy-mm-dd"; false when it is not a valid date.
bool parseDay(const std::string& text, int& day);

/// 0 for Sunday to 6 for Saturday.
int weekday(int day);

/// "yyyy-mm-dd".
std::string isoDate(int day);

/// "yyyy-mm-dd hh:nn:ss" of the day plus the given seconds since its midnight (less than a day).
std::string isoDateTime(int day, int seconds = 0);

/// The web service's day text: "dd.mm.yy" and the Czech name of the weekday, "07.12.15 pondělí".
std::string dayText(int day);

/// Year and month of a day.
void yearMonth(int day, int& year, int& month);
