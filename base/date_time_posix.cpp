// Local time on POSIX systems: localtime_r.
#include <ctime>

#include "base/date_time.h"

std::tm localCalendarTime(std::time_t moment) {
  std::tm local{};
  localtime_r(&moment, &local);
  return local;
}
