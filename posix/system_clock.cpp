/*
 * Splits a single reading of the realtime clock into local date and time, so seconds and
 * milliseconds belong to the same instant.
 */
#include "posix/system_clock.h"

#include <time.h>

namespace kintu {

DateTime SystemClock::Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  DateTime result;
  // Years count from 1900 and months from 0: 124 and 0 become 2024 and 1.
  result.year = static_cast<uint16_t>(local.tm_year + 1900);
  result.month = static_cast<uint8_t>(local.tm_mon + 1);
  result.day = static_cast<uint8_t>(local.tm_mday);
  result.day_of_week = static_cast<uint8_t>(local.tm_wday);
  result.hour = static_cast<uint8_t>(local.tm_hour);
  result.minute = static_cast<uint8_t>(local.tm_min);
  // A leap second shows as the 59th.
  result.second = static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
  // Rounds down: 999999999 ns gives 999, never 1000.
  result.millisecond = static_cast<uint16_t>(now.tv_nsec / 1000000);
  return result;
}

}  // namespace kintu
