#include "platform/std_streams.h"

namespace platform {

// A Windows program's standard handles are never reused by files it opens.
void ReserveStandardStreams() {}

}  // namespace platform
