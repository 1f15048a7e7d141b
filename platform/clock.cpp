/*
 * Formats a time as the fixed 19-character local "dd.mm.yyyy hh:nn:ss" text.
 */
#include "platform/clock.h"

#include <cstdio>

namespace platform {

void FormatLocalTime(Seconds t, char out[19]) {
  const LocalTime local = LocalTimeAt(t);
  char buf[80];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d:%02d", local.day, local.month,
                local.year, local.hour, local.minute, local.second);
  // Exactly 19 characters are copied and no terminating NUL, so the string form is built from a
  // length.
  for (int i = 0; i < 19; ++i) out[i] = buf[i];
}

std::string FormatLocalTime(Seconds t) {
  char out[19];
  FormatLocalTime(t, out);
  return std::string(out, 19);
}

}  // namespace platform
