#pragma once
// The byte transport under the link: a serial port, or anything that moves
// bytes with the same timing rules. Every call that fails returns false (or
// kFailed) and leaves the reason in platform::LastError().

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "device/frames.h"
#include "platform/native_handle.h"
#include "platform/transfer_result.h"

// Done, stopped (the stop event is checked before anything else), time-out,
// failed (LastError() holds the reason) or the wait itself failed.
using TransportResult = platform::TransferResult;

// The settings of a serial line, which only a line that is one takes: a
// serial port, the port of an RFC 2217 server. The link applies them once the
// line is open, and the parity again when it changes.
class ISerialLine {
 public:
  virtual ~ISerialLine() = default;
  // Raw 8-bit bytes at baud_rate, parity 0 none, 1 odd, 2 even, 3 mark, 4 space,
  // one stop bit, no flow control.
  virtual bool Configure(int32_t baud_rate, int32_t parity) = 0;
  // Reads return at once; the waits of Read bound them.
  virtual bool SetTimeouts() = 0;
};

class ITransport {
 public:
  virtual ~ITransport() = default;

  // The line's settings; null when it has none of its own (a network line's
  // belong to the device at the other end, the simulator's wire has none).
  virtual ISerialLine* SerialLine() { return nullptr; }
  // Discards everything queued in both directions.
  virtual bool Purge() = 0;
  // Sends every byte within timeout_ms. stop may be kInvalidHandle.
  virtual TransportResult Send(const uint8_t* data, size_t count, platform::NativeHandle stop,
                               int timeout_ms) = 0;
  // Receives until size bytes arrived, or until silence_ms passed after the last
  // byte; count is the number received. With no complete receive within
  // timeout_ms the result is kTimeout and count is 0 (the bytes are dropped).
  virtual TransportResult Receive(uint8_t* buffer, size_t size, size_t& count,
                                  platform::NativeHandle stop, int timeout_ms, int silence_ms) = 0;
  // What opening found and changed beyond the line settings, for a debug line
  // of the log (a driver's latency setting); empty when nothing.
  virtual std::string OpenNote() const { return {}; }
  // How requests and replies are framed on this line.
  virtual TFraming Framing() const { return TFraming::kRtu; }
  // How long one character takes on the serial line these bytes cross, in
  // microseconds, as this end set it; 0 when this end cannot know (the far
  // end of a network line, a wire without time).
  virtual double CharTimeUs() const { return 0; }
};

// Opens the device at path as its only user; null with LastError() on failure.
using TransportOpener = std::function<std::unique_ptr<ITransport>(const std::string& path)>;
