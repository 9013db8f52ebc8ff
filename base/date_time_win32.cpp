// Local time on Windows: the C library's localtime_s, which follows the computer's time zone.
#include <ctime>

#include "base/date_time.h"

std::tm localCalendarTime(std::time_t moment) {
  std::tm local{};
  localtime_s(&local, &moment);
  return local;
}
