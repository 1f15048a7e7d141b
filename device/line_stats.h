#pragma once
// The line's health as the link saw it since the port was opened, per slave
// address: what was asked, what came back and how soon. Nothing here fails.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct TAddressStats {
  uint64_t requests = 0;
  uint64_t replies = 0;               // requests that got bytes back
  uint64_t timeouts = 0;              // requests that got nothing in time
  uint64_t garbled = 0;               // replies refused: CRC, length, address, a missing echo
  uint64_t exceptions = 0;            // the sensor's exception replies
  uint64_t echoes = 0;                // requests whose echo the line gave back
  std::vector<double> turnaround_ms;  // request's last byte to reply's first
};

// Median, 99th percentile and maximum of some turnarounds (all 0 when none).
struct TTurnaround {
  double median = 0, p99 = 0, max = 0;
};
TTurnaround TurnaroundOf(std::vector<double> samples_ms);

// One character (start, 8 data bits, parity unless 0, one stop bit) at baud_rate,
// in microseconds; 0 for no rate.
double CharTimeUs(int32_t baud_rate, int32_t parity);

// The turnaround of one exchange whose reply's first byte came first_byte_us
// after the request of request_bytes was handed to the line: on a line of
// char_us a character, the request's characters and the first reply byte's own
// are on the wire within that time and are taken off (never below 0); with
// char_us 0 (no known speed) it is what was measured.
double TurnaroundMs(uint32_t first_byte_us, size_t request_bytes, double char_us);

class TLineStats {
 public:
  using Clock = std::chrono::steady_clock;

  void Clear() { by_address_.clear(); }
  TAddressStats& At(uint8_t address) { return by_address_[address]; }
  const std::map<uint8_t, TAddressStats>& ByAddress() const { return by_address_; }
  // Every address together.
  TAddressStats Total() const;

 private:
  std::map<uint8_t, TAddressStats> by_address_;
};

// One short line: "запросов 20, ответов 20 (100%), таймаутов 0, искажённых 0,
// исключений 0, эхо 0, ответ через 3.1/3.4/5.0 мс (медиана/99%/макс)"; the
// turnaround only when there is one.
std::string LineStatsText(const TAddressStats& stats);
// The same in the run's language (platform::Tr), for the user; the log keeps
// LineStatsText.
std::string LineStatsShownText(const TAddressStats& stats);
