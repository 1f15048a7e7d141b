#include "app/ops/reply_wait.h"

#include <algorithm>

namespace reply_wait {

uint32_t WaitMs(std::optional<uint32_t> turnaround_us) {
  // A turnaround shorter than the least (a line without its timing) says
  // nothing of a sensor on a real one: never shorter than a sensor needs.
  const uint64_t turnaround = std::max(turnaround_us.value_or(kFirstGuessUs), kLeastTurnaroundUs);
  const uint64_t us = uint64_t{kRequestUs} + turnaround + kMarginUs + turnaround / 8;
  return static_cast<uint32_t>(std::min<uint64_t>((us + 999) / 1000, kMaxMs));
}

}  // namespace reply_wait
