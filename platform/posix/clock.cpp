/*
 * Reads the wall clock in whole seconds and breaks a time into local calendar fields with
 * localtime_r, taking the UTC offset in minutes from tm_gmtoff.
 */
#include "platform/clock.h"

#include <time.h>

namespace platform {

Seconds Now() {
  return static_cast<Seconds>(time(nullptr));
}

LocalTime LocalTimeAt(Seconds t) {
  const time_t tt = static_cast<time_t>(t);
  tm local{};
  localtime_r(&tt, &local);
  return {local.tm_year + 1900,
          local.tm_mon + 1,
          local.tm_mday,
          local.tm_hour,
          local.tm_min,
          local.tm_sec,
          0,
          static_cast<int>(local.tm_gmtoff / 60)};
}

}  // namespace platform
