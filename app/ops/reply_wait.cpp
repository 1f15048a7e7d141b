#include "app/ops/reply_wait.h"

#include <algorithm>
#include <cstddef>
#include <tuple>

void TReplyWait::Observe(uint32_t first_byte_us) {
  if (first_byte_us == 0) return;
  samples_[next_] = first_byte_us;
  next_ = (next_ + 1) % samples_.size();
  count_ = std::min(count_ + 1, samples_.size());
}

uint32_t TReplyWait::TurnaroundUs() const {
  if (count_ == 0) return kFirstGuessUs;
  // The median: one slow sensor among quick ones must not slow every address.
  std::array<uint32_t, std::tuple_size_v<decltype(samples_)>> sorted = samples_;
  const auto end = sorted.begin() + static_cast<std::ptrdiff_t>(count_);
  const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(count_ / 2);
  std::nth_element(sorted.begin(), middle, end);
  return *middle > kWireUs ? *middle - kWireUs : 0;
}

uint32_t TReplyWait::WaitMs() const {
  const uint32_t turnaround = TurnaroundUs();
  const uint64_t us = uint64_t{kWireUs} + turnaround + kMarginUs + turnaround / 8;
  return static_cast<uint32_t>(std::min<uint64_t>((us + 999) / 1000, kMaxMs));
}
