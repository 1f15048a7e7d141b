#pragma once
// The zone's offset at a moment, from that moment as UTC and as local time.

#include "platform/win32/win.h"

namespace platform::win32 {

// local less utc in minutes; 0 when either cannot be converted.
inline int OffsetMinutes(const SYSTEMTIME& utc, const SYSTEMTIME& local) {
  FILETIME u{}, l{};
  if (!SystemTimeToFileTime(&utc, &u) || !SystemTimeToFileTime(&local, &l)) return 0;
  auto ticks = [](const FILETIME& f) {
    return static_cast<long long>((static_cast<unsigned long long>(f.dwHighDateTime) << 32) |
                                  f.dwLowDateTime);
  };
  // Whole minutes: the seconds of the two agree.
  return static_cast<int>((ticks(l) - ticks(u)) / (10000000LL * 60));
}

}  // namespace platform::win32
