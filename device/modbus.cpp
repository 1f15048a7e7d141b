// The link object, its error record, frames and the reply check.

#include <array>

#include "device/link_log.h"
#include "device/modbus.h"
#include "device/serial_transport.h"
#include "log/failure.h"
#include "log/log.h"
#include "platform/os_error.h"
#include "platform/port_error.h"

namespace {

// CRC-16/MODBUS a byte at a time: reflected polynomial 0xA001, built once.
constexpr std::array<uint16_t, 256> MakeCrcTable() {
  std::array<uint16_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    uint16_t crc = static_cast<uint16_t>(i);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    table[i] = crc;
  }
  return table;
}

constexpr std::array<uint16_t, 256> kCrcTable = MakeCrcTable();

TransportOpener& DefaultOpener() {
  static TransportOpener opener = [](const std::string& path) { return OpenSerialTransport(path); };
  return opener;
}

}  // namespace

void TModbus::SetDefaultTransportOpener(TransportOpener opener) {
  DefaultOpener() = opener ? std::move(opener)
                           : [](const std::string& path) { return OpenSerialTransport(path); };
}

TModbus::TModbus() : ReplyBuffer(kReplyBufferSize), Opener(DefaultOpener()) {
  ClearError();
}

TModbus::~TModbus() {
  try {
    Close();
  } catch (const Exception&) {
    // Already logged by FailOS; destruction goes on.
  }
}

void TModbus::ClearError() {
  ErrorText.clear();
  ErrorCode = 0;
}

void TModbus::LinkLog(std::string_view text, TLogLevel level) const {
  if (level <= LogLimit) ::LinkLog(text, level);
}

void TModbus::Fail(const std::string& text, FailureKind kind) {
  FailAt(text, llError, kind);
}

void TModbus::FailAt(const std::string& text, TLogLevel level, FailureKind kind) {
  if (ErrorCode == 0) ErrorCode = 1;
  ErrorText = text;
  if (kind == FailureKind::kDisconnected) PortLost = true;
  RaiseLog(text, level == llError || level <= LogLimit ? level : llNone, kind);
}

void TModbus::FailOS() {
  const int code = platform::LastError();
  ReportedOsError = code;
  Fail(platform::ErrorText(code),
       platform::PortGone(code) ? FailureKind::kDisconnected : FailureKind::kOs);
}

bool TModbus::IsOpen() const {
  return Handle != nullptr;
}

void TModbus::RequestStop() {
  StopEvent.Set();
}

void TModbus::ClearStop() {
  StopEvent.Reset();
}

platform::NativeHandle TModbus::GetStopEvent() const {
  return StopEvent.Handle();
}

bool TModbus::StopRequested() const {
  return ::StopRequested(StopEvent.Handle());
}

uint16_t TModbus::Crc16(const uint8_t* data, int32_t count) {
  uint16_t crc = 0xFFFF;
  for (int32_t i = 0; i < count; ++i) crc = (crc >> 8) ^ kCrcTable[(crc ^ data[i]) & 0xFF];
  return crc;
}

std::string TModbus::HexDump(const uint8_t* data, int32_t count) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  if (count <= 0) return text;
  text.reserve(static_cast<size_t>(count) * 3);
  for (int32_t i = 0; i < count; ++i) {
    if (i > 0) text += ' ';
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 0x0F];
  }
  return text;
}

void TModbus::CheckReply(const uint8_t* reply, int32_t length) {
  constexpr FailureKind kBad = FailureKind::kBadReply;
  if (length < 5) Fail("Ошибка пакета", kBad);
  if (reply[0] != Address) Fail("Неверный адрес", kBad);
  if (Crc16(reply, length) != 0) Fail("Ошибка CRC", kBad);
  const uint8_t function = reply[1];
  if (function == 3 || function == 4) {
    if (length != reply[2] + 5) Fail("Ошибка пакета", kBad);
  } else if (function == 16) {
    if (length != 8) Fail("Ошибка пакета", kBad);
  } else if (function & 0x80) {
    if (length == 5) Fail("Ошибка данных", FailureKind::kSensorException);
    Fail("Ошибка пакета", kBad);
  } else {
    Fail("Ошибка пакета", kBad);
  }
}
