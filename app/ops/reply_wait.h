#pragma once
// How long a scan waits for a reply's first byte on a line at 9600 8N1, from
// the line's own timing: the request's time on the wire, the pause that ends
// it, the first byte of the reply, and the turnaround the line has shown
// (its sensors and whatever adapter or device server stands between). Never
// fails.

#include <array>
#include <cstddef>
#include <cstdint>

class TReplyWait {
 public:
  // 10 bits a byte at 9600 bit/s.
  static constexpr uint32_t kByteUs = 1042;
  // The request (8 bytes), the 3.5 characters of silence that end it, the
  // reply's first byte: no sensor can be heard sooner.
  static constexpr uint32_t kWireUs = 8 * kByteUs + 7 * kByteUs / 2 + kByteUs;
  // The turnaround assumed until a reply has shown the line's own: a sensor
  // answers within a few milliseconds; a slower one is found all the same,
  // by its late reply.
  static constexpr uint32_t kFirstGuessUs = 5000;
  // Above the turnaround: the scheduling of this machine and of the peer,
  // and an eighth of the turnaround for adapters whose latency varies.
  static constexpr uint32_t kMarginUs = 1500;
  // Never longer than a command's own wait for a reply.
  static constexpr uint32_t kMaxMs = 200;

  // A reply's first byte came first_byte_us after its request was sent (0: unknown).
  void Observe(uint32_t first_byte_us);
  // The turnaround the line has shown: the median of the last replies, less
  // the wire time; kFirstGuessUs before any reply.
  uint32_t TurnaroundUs() const;
  // The wait for the next request, in whole milliseconds.
  uint32_t WaitMs() const;

 private:
  std::array<uint32_t, 31> samples_{};  // the last replies' first-byte times
  size_t count_ = 0;
  size_t next_ = 0;
};
