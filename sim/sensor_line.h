#pragma once
// The sensor's end of its line, whatever carries the bytes: a terminal device
// or an in-process wire.

#include <cstddef>
#include <cstdint>

#include "platform/native_handle.h"

namespace sim {

class SensorLine {
 public:
  static constexpr int kTimeout = 0;
  static constexpr int kFailed = -1;
  static constexpr int kStopped = -2;

  virtual ~SensorLine() = default;
  // Reads what has arrived, waiting at most timeout_ms (platform::kInfinite: no
  // limit) for the first byte; stop cuts the wait short. Bytes read, kTimeout,
  // kStopped or kFailed.
  virtual int Read(uint8_t* buffer, size_t size, int timeout_ms, platform::NativeHandle stop) = 0;
  // Writes all bytes, giving up after timeout_ms when nobody drains the line.
  virtual bool Write(const uint8_t* data, size_t count, int timeout_ms) = 0;
  // The master's own bytes back to it, as a line that hears itself carries them.
  virtual bool WriteEcho(const uint8_t* data, size_t count, int timeout_ms) {
    return Write(data, count, timeout_ms);
  }
};

}  // namespace sim
