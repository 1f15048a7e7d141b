#pragma once
// The local clock, in whole seconds and its "dd.mm.yyyy hh:nn:ss" form, or
// broken down to the millisecond with the zone's offset.

#include <cstdint>
#include <string>

namespace platform {

using Seconds = int64_t;  // since the epoch

Seconds Now();

// "dd.mm.yyyy hh:nn:ss" in local time. Writes 19 bytes into out.
void FormatLocalTime(Seconds t, char out[19]);
std::string FormatLocalTime(Seconds t);

// The local clock now, to the millisecond.
struct LocalTime {
  int year = 0, month = 0, day = 0;  // month and day from 1
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  int utc_offset_minutes = 0;  // local time less UTC, as the zone had it then
};
LocalTime LocalNow();
// The local time of t, to the second (millisecond 0).
LocalTime LocalTimeAt(Seconds t);

}  // namespace platform
