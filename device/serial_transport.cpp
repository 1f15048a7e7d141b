/*
 * Adapts a platform serial port to ITransport and to its ISerialLine settings. CharTimeUs stays 0
 * until a Configure succeeds. SetTimeouts makes reads non-blocking, so that each ReadSome is
 * bounded only by the time it is given. Receive hands that ReadSome to ReceiveUntilQuiet with no
 * completeness test, so a reply ends by a full buffer or by silence. OpenSerialTransport refuses a
 * listed port with no UART before opening it.
 */
#include "device/serial_transport.h"

#include "device/line_stats.h"
#include "device/receive_loop.h"
#include "platform/os_error.h"
#include "platform/port_error.h"
#include "platform/serial_port.h"

namespace {

class SerialTransport : public ITransport, public ISerialLine {
 public:
  explicit SerialTransport(std::unique_ptr<platform::SerialPort> port) : port_(std::move(port)) {}

  // The transport is its own serial line, so this is never null here.
  ISerialLine* SerialLine() override { return this; }

  bool Configure(int32_t baud_rate, int32_t parity) override {
    if (!port_->SetLine(baud_rate, parity)) return false;
    // Set only after the port took the settings; a failed SetLine keeps the old character time.
    char_us_ = ::CharTimeUs(baud_rate, parity);
    return true;
  }
  double CharTimeUs() const override { return char_us_; }
  bool SetTimeouts() override { return port_->SetNonBlockingReads(); }
  bool Purge() override { return port_->Purge(); }
  std::string OpenNote() const override {
    const platform::SerialPort::LowLatency l = port_->GetLowLatency();
    // No note when the driver has no low-latency mode; otherwise it tells whether the mode was
    // already on, was turned on now, or was refused.
    if (!l.supported) return {};
    if (l.found_on) return "Режим малой задержки драйвера уже включён";
    return l.set ? "Режим малой задержки драйвера включён на время работы"
                 : "Режим малой задержки драйвера не включён: драйвер отказал";
  }

  TransportResult Send(const uint8_t* data, size_t count, platform::NativeHandle stop,
                       int timeout_ms) override {
    return port_->Write(data, count, stop, timeout_ms);
  }
  TransportResult Receive(uint8_t* buffer, size_t size, size_t& count, platform::NativeHandle stop,
                          int timeout_ms, int silence_ms) override {
    const auto read_some = [&](uint8_t* at, size_t room, size_t& n,
                               ReceiveClock::time_point until) {
      // Each wait gets the stop handle and only the milliseconds left to the loop's deadline.
      return port_->ReadSome(at, room, n, stop, MsUntil(until));
    };
    return ReceiveUntilQuiet(read_some, buffer, size, count, timeout_ms, silence_ms);
  }

 private:
  std::unique_ptr<platform::SerialPort> port_;
  double char_us_ = 0;
};

}  // namespace

std::unique_ptr<ITransport> OpenSerialTransport(const std::string& path,
                                                const platform::SerialRoots& roots) {
  // A UART the system knows has no chip behind it: say so before any frame. What
  // is no terminal at all is the serial port's own refusal.
  if (const auto info = platform::DescribeSerialDevice(path, roots); info && !info->real_uart) {
    // When DescribeSerialDevice gives nothing, that is no refusal: the open below decides.
    platform::SetLastError(platform::NoUartError());
    return nullptr;
  }
  std::unique_ptr<platform::SerialPort> port = platform::SerialPort::Open(path);
  // A failed open returns null as it is, with no error set here.
  if (!port) return nullptr;
  return std::make_unique<SerialTransport>(std::move(port));
}
