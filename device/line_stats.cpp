/*
 * Computes line statistics. Turnaround percentiles are taken by nearest rank, and CharTimeUs gives
 * the time one serial character takes. TurnaroundMs takes the wire time off a measured delay. The
 * per-address counters are summed and rendered as one text line, either as written for the log or
 * in the run's language for the user.
 */
#include "device/line_stats.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/tr_format.h"

// Takes the samples by value, so sorting does not touch the caller's vector.
TTurnaround TurnaroundOf(std::vector<double> samples_ms) {
  if (samples_ms.empty()) return {};
  std::sort(samples_ms.begin(), samples_ms.end());
  // Nearest rank: the smallest sample with at least that share at or below it.
  const auto rank = [&](double share) {
    const size_t n = samples_ms.size();
    // With 10 samples, the median's rank is ceil(5)=5, the 5th smallest, and the p99 rank is
    // ceil(9.9)=10, the largest.
    const size_t r = static_cast<size_t>(std::ceil(share * static_cast<double>(n)));
    // Clamping keeps the rank at least 1, so a tiny share still picks the first sample, never
    // index -1.
    return samples_ms[std::clamp<size_t>(r, 1, n) - 1];
  };
  return {rank(0.5), rank(0.99), samples_ms.back()};
}

double CharTimeUs(int32_t baud_rate, int32_t parity) {
  if (baud_rate <= 0) return 0;
  // At 9600 baud with parity a character takes 11 bits, about 1145.8 µs.
  const int bits = 1 + 8 + (parity != 0 ? 1 : 0) + 1;
  return 1e6 * bits / baud_rate;
}

double TurnaroundMs(uint32_t first_byte_us, size_t request_bytes, double char_us) {
  // The +1 counts the reply's first byte, which is itself on the wire before it is seen; an 8-byte
  // request at 1145.8 µs a character takes 9 × 1145.8 = 10312.5 µs off.
  const double wire_us = char_us * static_cast<double>(request_bytes + 1);
  return std::max(0.0, static_cast<double>(first_byte_us) - wire_us) / 1000.0;
}

TAddressStats TLineStats::Total() const {
  TAddressStats total;
  for (const auto& [address, s] : by_address_) {
    total.requests += s.requests;
    total.replies += s.replies;
    total.timeouts += s.timeouts;
    total.garbled += s.garbled;
    total.exceptions += s.exceptions;
    total.echoes += s.echoes;
    // The samples are joined, so the total's percentiles cover every exchange rather than
    // averaging per-address figures.
    total.turnaround_ms.insert(total.turnaround_ms.end(), s.turnaround_ms.begin(),
                               s.turnaround_ms.end());
  }
  return total;
}

namespace {

std::string StatsText(const TAddressStats& s, bool shown) {
  // Zero requests give 0% rather than a division by zero.
  const double share =
      s.requests == 0 ? 0
                      : 100.0 * static_cast<double>(s.replies) / static_cast<double>(s.requests);
  // shown=true renders the text in the run's language; false keeps it as written for the log.
  std::string text = platform::FormatShown(
      shown,
      N_("запросов {}, ответов {} ({:.0f}%), таймаутов {}, искажённых {}, исключений {}, эхо {}"),
      s.requests, s.replies, share, s.timeouts, s.garbled, s.exceptions, s.echoes);
  if (!s.turnaround_ms.empty()) {
    const TTurnaround t = TurnaroundOf(s.turnaround_ms);
    text +=
        platform::FormatShown(shown, N_(", ответ через {:.1f}/{:.1f}/{:.1f} мс (медиана/99%/макс)"),
                              t.median, t.p99, t.max);
  }
  return text;
}

}  // namespace

std::string LineStatsText(const TAddressStats& s) {
  return StatsText(s, false);
}

std::string LineStatsShownText(const TAddressStats& s) {
  return StatsText(s, true);
}
