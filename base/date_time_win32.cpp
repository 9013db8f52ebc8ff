// Local time on Windows: the C library's localtime_s, which follows the computer's time zone.
#include <ctime>

#include "base/date_time.h"

DateTimeParts localTimeParts(std::time_t moment) {
  tm local{};
  localtime_s(&local, &moment);
  DateTimeParts p;
  p.year = local.tm_year + 1900;
  p.month = local.tm_mon + 1;
  p.day = local.tm_mday;
  p.hour = local.tm_hour;
  p.minute = local.tm_min;
  p.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second stays in its minute
  return p;
}
