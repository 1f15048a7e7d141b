// The serial port of the link: settings, opening, closing and the two transfers.

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "device/link_log.h"
#include "device/modbus.h"
#include "device/network_line.h"
#include "device/network_transport.h"
#include "log/failure.h"
#include "platform/os_error.h"
#include "platform/serial_port.h"

namespace {

constexpr int kWriteTimeoutMs = 200;
// A read ends this long after its last byte, as a sensor's reply is sent without pauses.
constexpr int kReadSilenceMs = 20;

}  // namespace

void TModbus::SetPortName(const std::string& name) {
  ClearError();
  if (name == PortName) return;
  PortName = name;
  if (IsOpen()) {
    Close();
    Open();
  }
}

void TModbus::SetParity(int32_t code) {
  ClearError();
  if (code == Parity) return;
  Parity = code;
  SetupLine();
}

void TModbus::SetAddress(uint8_t address) {
  ClearError();
  Address = address;
}

void TModbus::Open() {
  ClearError();
  if (PortName.empty()) Fail("Порт не задан");
  if (IsOpen()) return;
  LinkLog("Открываем порт " + PortName, llDebug);
  const std::string path = PortMap.Resolve(PortName);
  DevicePath = path;
  OpenError = 0;
  int32_t left = Attempts;
  int saved_error = 0;
  do {
    // A network line's connection waits, so it takes the stop event; openers take none.
    Handle = IsNetworkLine(path) ? OpenNetworkTransport(path, StopEvent.Handle()) : Opener(path);
    saved_error = platform::LastError();
    --left;
    if (Handle) LinkLog("Порт открыт", llDebug);
    if (left != 0 && !Handle) WaitOrStop(AttemptDelay, StopEvent.Handle());
    if (StopRequested(StopEvent.Handle())) Fail("Принудительное завершение");
  } while (left > 0 && !Handle);
  if (!Handle) {
    OpenError = saved_error;
    if (saved_error == platform::kErrorNotASerialLine)
      Fail("Устройство не является последовательным портом: " + path);
    if (saved_error == platform::kErrorOwnTerminal)
      Fail("Это терминал, в котором работает программа, а не порт датчика: " + path);
    platform::SetLastError(saved_error);
    FailOS();
  }
  try {
    Configure();
  } catch (const Exception&) {
    try {
      Close();
    } catch (const Exception&) {
      // Logged; the failure of the settings is the one the caller gets.
    }
    throw;
  }
}

void TModbus::Close() {
  ClearError();
  if (!IsOpen()) return;
  std::optional<Exception> failure;
  if (!Handle->Purge()) {
    try {
      FailOS();
    } catch (const Exception& e) {
      failure = e;
    }
  }
  Handle.reset();
  LinkLog("Порт закрыт", llDebug);
  if (failure) throw *failure;
}

void TModbus::Configure() {
  SetupBuffers();
  SetupLine();
  SetupTimeouts();
}

void TModbus::SetupBuffers() {
  // A terminal's queues have a fixed size: nothing to set.
}

void TModbus::SetupLine() {
  if (!IsOpen()) return;
  if (!Handle->Configure(BaudRate, Parity)) FailOS();
  LinkLog(fmt::format("Скорость порта: {}", BaudRate), llDebug);
}

void TModbus::SetupTimeouts() {
  if (!IsOpen()) return;
  if (!Handle->SetTimeouts()) FailOS();
}

void TModbus::Send(const uint8_t* data, uint32_t count) {
  if (!IsOpen()) return;
  if (!Handle->Purge()) FailOS();
  using R = TransportResult;
  switch (Handle->Send(data, count, StopEvent.Handle(), kWriteTimeoutMs)) {
    case R::kDone:
      return;
    case R::kStopped:
      Fail("Принудительное завершение");
    case R::kTimeout:
      ErrorCode = 2;
      Fail("Таймаут записи");
    case R::kFailed:
      FailOS();
    case R::kWaitFailed:
      Fail("Ошибка записи");
  }
}

void TModbus::Receive(uint8_t* buffer, uint32_t size, uint32_t& count, uint32_t wait_ms) {
  count = 0;
  if (!IsOpen()) return;
  using R = TransportResult;
  size_t got = 0;
  const int wait = static_cast<int>(std::min<uint32_t>(wait_ms, INT32_MAX));
  switch (Handle->Receive(buffer, size, got, StopEvent.Handle(), wait, kReadSilenceMs)) {
    case R::kDone:
      count = static_cast<uint32_t>(got);
      return;
    case R::kStopped:
      Fail("Принудительное завершение");
    case R::kTimeout:
      ErrorCode = 2;
      FailAt("Таймаут чтения", TimeoutLogLevel);
    case R::kFailed:
      FailOS();
    case R::kWaitFailed:
      Fail("Ошибка чтения");
  }
}
