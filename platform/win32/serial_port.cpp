#include "platform/serial_port.h"

#include "platform/win32/utf.h"
#include "platform/win32/win.h"

namespace platform {

struct SerialPort::Native {
  HANDLE port;
  DCB found;                    // the line settings before ours
  COMMTIMEOUTS found_timeouts;  // the time-outs before ours
  COMMTIMEOUTS timeouts;        // as last applied
};

namespace {

constexpr DWORD kQueueBytes = 2048;
constexpr DWORD kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;

// One overlapped transfer: its own event and control block, which outlive the
// transfer on every path (a cancelled one is waited for before they go).
class Transfer {
 public:
  explicit Transfer(HANDLE port) : port_(port) {
    overlapped_.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  }
  ~Transfer() {
    if (overlapped_.hEvent) CloseHandle(overlapped_.hEvent);
  }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Starts the transfer with start(overlapped), a ReadFile or WriteFile, and
  // waits for it or the stop event; bytes is what a done transfer moved.
  template <typename Start>
  SerialPort::Result Run(Start start, NativeHandle stop, int timeout_ms, DWORD& bytes) {
    using R = SerialPort::Result;
    if (!overlapped_.hEvent) return R::kFailed;
    if (!start(&overlapped_) && GetLastError() != ERROR_IO_PENDING) return R::kFailed;
    // The stop event comes first, so it wins over a transfer done at the same moment.
    const HANDLE both[] = {win32::AsHandle(stop), overlapped_.hEvent};
    const bool with_stop = stop != kInvalidHandle;
    const DWORD rc = WaitForMultipleObjects(with_stop ? 2 : 1, with_stop ? both : both + 1, FALSE,
                                            win32::WaitMs(timeout_ms));
    if (rc == WAIT_OBJECT_0 + (with_stop ? 1 : 0))
      return GetOverlappedResult(port_, &overlapped_, &bytes, FALSE) ? R::kDone : R::kFailed;
    Cancel();
    if (rc == WAIT_TIMEOUT) return R::kTimeout;
    return with_stop && rc == WAIT_OBJECT_0 ? R::kStopped : R::kWaitFailed;
  }

 private:
  // Cancels the transfer and waits until it has ended, keeping the last error.
  void Cancel() {
    const DWORD saved = GetLastError();
    CancelIo(port_);
    DWORD bytes = 0;
    GetOverlappedResult(port_, &overlapped_, &bytes, TRUE);
    ::SetLastError(saved);
  }

  HANDLE port_;
  OVERLAPPED overlapped_{};
};

}  // namespace

std::unique_ptr<SerialPort> SerialPort::Open(const std::string& path) {
  // Share mode 0: no other opener while it is open.
  const HANDLE port = CreateFileW(win32::Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (port == INVALID_HANDLE_VALUE) return nullptr;
  // What the port had, to give back at close; a device without line settings
  // is no serial line, refused before anything is written to it.
  Native native{port, {}, {}, {}};
  native.found.DCBlength = sizeof native.found;
  if (!GetCommState(port, &native.found) || !GetCommTimeouts(port, &native.found_timeouts)) {
    CloseHandle(port);
    ::SetLastError(static_cast<DWORD>(kErrorNotASerialLine));
    return nullptr;
  }
  native.timeouts = native.found_timeouts;
  return std::unique_ptr<SerialPort>(new SerialPort(std::make_unique<Native>(native)));
}

SerialPort::SerialPort(std::unique_ptr<Native> native) : native_(std::move(native)) {}

SerialPort::~SerialPort() {
  const DWORD saved = GetLastError();
  SetCommState(native_->port, &native_->found);
  SetCommTimeouts(native_->port, &native_->found_timeouts);
  CloseHandle(native_->port);
  ::SetLastError(saved);
}

bool SerialPort::SetLine(int32_t baud_rate, int32_t parity) {
  // The driver's queues are sized first, as the first step of the settings.
  if (!SetupComm(native_->port, kQueueBytes, kQueueBytes)) return false;
  // One description, whatever the port had: every member not named here is 0.
  DCB line{};
  line.DCBlength = sizeof line;
  line.BaudRate = static_cast<DWORD>(baud_rate);
  line.fBinary = TRUE;
  line.fParity = TRUE;
  line.fDtrControl = DTR_CONTROL_DISABLE;
  line.fRtsControl = RTS_CONTROL_DISABLE;
  line.ByteSize = 8;
  line.Parity = parity >= NOPARITY && parity <= SPACEPARITY ? static_cast<BYTE>(parity) : NOPARITY;
  line.StopBits = ONESTOPBIT;
  return SetCommState(native_->port, &line);
}

SerialPort::LowLatency SerialPort::GetLowLatency() const {
  return {};  // the USB drivers of Windows keep their latency in the device's own settings
}

bool SerialPort::SetNonBlockingReads() {
  // A read ends 20 ms after its last byte; the totals lie far beyond any wait
  // of the link, which bounds every transfer itself. (A read that returns at
  // once, MAXDWORD/0/0, would wait under Wine instead.)
  native_->timeouts = {20, 10, 1000, 10, 1000};
  return SetCommTimeouts(native_->port, &native_->timeouts);
}

bool SerialPort::Purge() {
  return PurgeComm(native_->port, kPurgeAll);
}

SerialPort::Result SerialPort::Write(const uint8_t* data, size_t count, NativeHandle stop,
                                     int timeout_ms) {
  const HANDLE port = native_->port;
  DWORD written = 0;  // not compared with count: the driver writes all or times out
  return Transfer(port).Run(
      [&](OVERLAPPED* o) { return WriteFile(port, data, static_cast<DWORD>(count), nullptr, o); },
      stop, timeout_ms, written);
}

SerialPort::Result SerialPort::ReadSome(uint8_t* buffer, size_t size, size_t& count,
                                        NativeHandle stop, int timeout_ms) {
  count = 0;
  // The driver ends a read 20 ms after its last byte (SetNonBlockingReads).
  const HANDLE port = native_->port;
  DWORD read = 0;
  const Result result = Transfer(port).Run(
      [&](OVERLAPPED* o) { return ReadFile(port, buffer, static_cast<DWORD>(size), nullptr, o); },
      stop, timeout_ms, read);
  // The driver's own total time-out: Windows completes the read with nothing,
  // Wine fails it with ERROR_TIMEOUT; both mean that nothing came in time.
  if (result == Result::kFailed && GetLastError() == ERROR_TIMEOUT) return Result::kTimeout;
  if (result != Result::kDone) return result;
  if (read == 0) return Result::kTimeout;
  count = read;
  return Result::kDone;
}

}  // namespace platform
