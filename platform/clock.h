#pragma once
// The local clock, in whole seconds, and its "dd.mm.yyyy hh:nn:ss" form.

#include <cstdint>
#include <string>

namespace platform {

using Seconds = int64_t;  // since the epoch

Seconds Now();

// "dd.mm.yyyy hh:nn:ss" in local time. Writes 19 bytes into out.
void FormatLocalTime(Seconds t, char out[19]);
std::string FormatLocalTime(Seconds t);

}  // namespace platform
