/*
 * Reads the wall clock once, so the seconds and milliseconds of LocalNow come from the same
 * instant.
 */
#include <time.h>

#include "platform/clock.h"

namespace platform {

LocalTime LocalNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  LocalTime local = LocalTimeAt(now.tv_sec);
  local.millisecond = static_cast<int>(now.tv_nsec / 1000000);
  return local;
}

}  // namespace platform
