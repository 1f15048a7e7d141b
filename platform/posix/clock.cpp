#include "platform/clock.h"

#include <time.h>

#include <cstdio>

namespace platform {

Seconds Now() {
  return static_cast<Seconds>(time(nullptr));
}

void FormatLocalTime(Seconds t, char out[19]) {
  const time_t tt = static_cast<time_t>(t);
  tm local{};
  localtime_r(&tt, &local);
  char buf[80];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d:%02d", local.tm_mday, local.tm_mon + 1,
                local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
  for (int i = 0; i < 19; ++i) out[i] = buf[i];
}

std::string FormatLocalTime(Seconds t) {
  char out[19];
  FormatLocalTime(t, out);
  return std::string(out, 19);
}

}  // namespace platform
