#pragma once
// How long a scan waits for a reply's first byte on a line at 9600 8N1: the
// rule from the line's turnaround to the wait. The wait runs from when the
// operating system took the request, so the request's own time on the wire
// is inside it. Never fails.

#include <cstdint>
#include <optional>

namespace reply_wait {

// 10 bits a character (start, 8 data, stop) at 9600 bit/s.
inline constexpr uint32_t kByteUs = 1042;
// A request of the scan (address, function, register, count, CRC) on the wire.
inline constexpr uint32_t kRequestUs = 8 * kByteUs;
// After the request's last byte the sensor must hear 3.5 characters of
// silence before it may answer, and the reply's first character takes its
// own time to arrive: no sensor's first byte is in sooner.
inline constexpr uint32_t kLeastTurnaroundUs = 7 * kByteUs / 2 + kByteUs;
// The turnaround assumed until the line has shown its own: the least a
// sensor can take. A slower sensor costs one late reply (found all the same,
// and from then on the line's median counts); a longer guess would cost every
// silent address of a line with no sensor or before the first.
inline constexpr uint32_t kFirstGuessUs = kLeastTurnaroundUs;
// Above the turnaround: the scheduling of this machine and of the peer, and
// an eighth of the turnaround for adapters and device servers whose latency
// varies.
inline constexpr uint32_t kMarginUs = 1500;
// Never longer than a command's own wait for a reply.
inline constexpr uint32_t kMaxMs = 200;

// The wait in whole milliseconds for a line whose turnaround (the request's
// last byte to the reply's first byte in) is turnaround_us; nullopt: not yet known.
uint32_t WaitMs(std::optional<uint32_t> turnaround_us);

}  // namespace reply_wait
