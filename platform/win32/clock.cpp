/*
 * Converts the system clock to whole seconds since the Unix epoch, and turns such seconds back
 * into local calendar fields with the zone offset.
 */
#include "platform/clock.h"

#include "platform/win32/win.h"
#include "platform/win32/zone_offset.h"

namespace platform {

namespace {

// FILETIME counts 100 ns steps from 1601-01-01.
constexpr int64_t kEpochOffsetSeconds = 11644473600;
constexpr int64_t kTicksPerSecond = 10000000;

using win32::OffsetMinutes;

}  // namespace

Seconds Now() {
  FILETIME ft{};
  GetSystemTimeAsFileTime(&ft);
  // The two 32-bit halves join into one tick count. Integer division drops the part below a
  // second, so 116444736000000000 ticks, the Unix epoch, give 0.
  const int64_t ticks = (int64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
  return ticks / kTicksPerSecond - kEpochOffsetSeconds;
}

LocalTime LocalTimeAt(Seconds t) {
  // Seconds go back to 100 ns ticks from the FILETIME base and are split into the two DWORD halves
  // that FILETIME holds.
  const uint64_t ticks = static_cast<uint64_t>(t + kEpochOffsetSeconds) * kTicksPerSecond;
  const FILETIME ft{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME utc{}, local{};
  // If either conversion fails, the UTC fields are returned as the local time.
  if (!FileTimeToSystemTime(&ft, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
    local = utc;
  // Milliseconds are 0, since whole seconds carry none.
  return {local.wYear,   local.wMonth,  local.wDay, local.wHour,
          local.wMinute, local.wSecond, 0,          OffsetMinutes(utc, local)};
}

}  // namespace platform
