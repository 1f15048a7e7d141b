#pragma once
// A sensor's line that keeps the time of RS-485 at 9600 8N1, whatever carries
// its bytes (a pseudo-terminal, a TCP connection, the in-process wire): what
// comes in is handed on once its last character would be in, a reply goes out
// a character at a time after the turnaround. Every wait runs to a deadline of
// the line's own schedule, so a late wake-up catches up instead of adding up.

#include <chrono>
#include <memory>

#include "platform/native_handle.h"
#include "sim/sensor_line.h"

namespace sim {

// One character of 10 bits (start, 8 data, stop) at 9600 bit/s.
inline constexpr std::chrono::nanoseconds kCharTime{1'000'000'000LL * 10 / 9600};
// The silence that ends a frame, in characters.
inline constexpr double kFrameGapChars = 3.5;

// How long chars characters take on the line, in milliseconds.
constexpr double CharsMs(double chars) {
  return chars * static_cast<double>(kCharTime.count()) / 1e6;
}

// stop (the serving thread's stop event) cuts the waits of Write short: it
// then gives false. Read's waits end at its own stop, with kStopped.
std::unique_ptr<SensorLine> MakeTimedLine(std::unique_ptr<SensorLine> line, int turnaround_ms,
                                          platform::NativeHandle stop);

}  // namespace sim
