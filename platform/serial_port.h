#pragma once
// A serial port for the sensor link: exclusive use, raw 8-bit lines, and
// transfers bounded in time that a stop event cuts short. Every call that
// fails returns false (or null) and leaves the reason in LastError().

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/native_handle.h"
#include "platform/transfer_result.h"

namespace platform {

// Open() refuses these devices before touching them, with the code in LastError().
// They are no error codes of the system: ErrorText() has no text for them.
constexpr int kErrorNotASerialLine = -20001;  // a file or device that is no terminal
constexpr int kErrorOwnTerminal = -20002;     // the terminal the program runs in

class SerialPort {
 public:
  // Opens the device for reading and writing as its only user: a second opener
  // is refused with the system's "busy" error. The claim goes with the process,
  // also when it is killed. A device that is no serial line is refused with
  // kErrorNotASerialLine before anything is written to it. Null on failure.
  static std::unique_ptr<SerialPort> Open(const std::string& path);
  // Puts back the line settings (and time-outs) the port had when it was
  // opened, and the driver's latency setting.
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // The line, in one step from one description: raw 8-bit bytes at
  // baud_rate (a standard rate only, else an "invalid argument" failure),
  // parity 0 none, 1 odd, 2 even, 3 mark, 4 space (anything else none), one
  // stop bit, no flow control, modem lines ignored, DTR and RTS held inactive
  // (a device without modem lines is no failure).
  bool SetLine(int32_t baud_rate, int32_t parity);
  // Reads return at once; the waits below bound them.
  bool SetNonBlockingReads();
  // Discards everything queued in both directions.
  bool Purge();

  // The driver's low-latency mode (Linux: ASYNC_LOW_LATENCY), asked for at
  // open, so that a USB adapter hands over a reply at once rather than after
  // its latency timer. A driver without it (a pseudo-terminal) is no failure.
  struct LowLatency {
    bool supported = false;  // the driver answered
    bool found_on = false;   // it was on before the open
    bool set = false;        // the open switched it on (and the close switches it off)
  };
  LowLatency GetLowLatency() const;

  // kFailed on a hang-up is an I/O error.
  using Result = TransferResult;

  // Writes every byte within timeout_ms. stop may be kInvalidHandle.
  Result Write(const uint8_t* data, size_t count, NativeHandle stop, int timeout_ms);
  // Waits at most timeout_ms for bytes and takes what has arrived (at least
  // one, at most size): kTimeout when none came. On Windows the driver hands
  // them over once the line has been quiet for 20 ms after the last one.
  Result ReadSome(uint8_t* buffer, size_t size, size_t& count, NativeHandle stop, int timeout_ms);

 private:
  // What each system keeps for an open port; defined beside its implementation.
  struct Native;
  explicit SerialPort(std::unique_ptr<Native> native);

  std::unique_ptr<Native> native_;
};

}  // namespace platform
