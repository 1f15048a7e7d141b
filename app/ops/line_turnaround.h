#pragma once
// The turnaround a line has shown since its port was opened, as the link's
// health counts give it: the median, so that one slow sensor among quick ones
// moves nothing. Never fails.

#include <cstdint>
#include <optional>

class TModbus;

// From the request's last byte to the reply's first byte in, in microseconds;
// nullopt before the first reply.
std::optional<uint32_t> LineTurnaroundUs(const TModbus& link);

// What the link's counts hold besides the turnaround: they time from when the
// operating system took the request, so the request's own characters (8 at
// 9600 bit/s) are in them. 0 once the link times from the request's last byte.
inline constexpr uint32_t kCountedRequestUs = 8 * 1042;
