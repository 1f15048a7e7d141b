/*
 * Reads the current time in UTC and in the local zone, with milliseconds and the zone offset. When
 * the conversion fails, the UTC fields serve as local time.
 */
#include <windows.h>

#include "platform/clock.h"
#include "platform/win32/zone_offset.h"

namespace platform {

using win32::OffsetMinutes;

LocalTime LocalNow() {
  SYSTEMTIME utc{}, t{};
  GetSystemTime(&utc);
  if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &t)) t = utc;
  return {t.wYear,   t.wMonth,  t.wDay,          t.wHour,
          t.wMinute, t.wSecond, t.wMilliseconds, OffsetMinutes(utc, t)};
}

}  // namespace platform
