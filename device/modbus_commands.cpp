// The Modbus RTU transaction and the sensor's commands.

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <vector>

#include "device/link_log.h"
#include "device/modbus.h"
#include "log/failure.h"

namespace {

uint32_t BigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

constexpr uint8_t kReadL[] = {0x03, 0x00, 0x02, 0x00, 0x02};
constexpr uint8_t kReadT[] = {0x03, 0x00, 0x04, 0x00, 0x02};
constexpr uint8_t kReadVer[] = {0x03, 0x00, 0x14, 0x00, 0x01};
constexpr uint8_t kReadSN[] = {0x03, 0x00, 0x16, 0x00, 0x02};
constexpr uint8_t kReadAddr[] = {0x03, 0x00, 0x18, 0x00, 0x01};
constexpr uint8_t kSaveSettings[] = {0x10, 0x00, 0x3C, 0x00, 0x01, 0x02, 0x00, 0x01};
constexpr uint8_t kReboot[] = {0x10, 0x00, 0x3D, 0x00, 0x01, 0x02, 0x00, 0x01};

}  // namespace

void TModbus::Request(const uint8_t* pdu, int32_t pdu_length, const uint8_t*& reply,
                      uint32_t& reply_length, uint32_t wait_ms) {
  reply = ReplyBuffer.data();
  reply_length = 0;
  ReplyLength = 0;
  const size_t n = static_cast<size_t>(pdu_length) + 3;
  std::vector<uint8_t> frame(n);
  frame[0] = Address;
  std::copy(pdu, pdu + pdu_length, frame.begin() + 1);
  const uint16_t crc = Crc16(frame.data(), static_cast<int32_t>(n - 2));
  frame[n - 2] = static_cast<uint8_t>(crc & 0xFF);
  frame[n - 1] = static_cast<uint8_t>(crc >> 8);
  for (int32_t attempt = 1;; ++attempt) {
    try {
      Send(frame.data(), static_cast<uint32_t>(n));
      LinkLog("Передано: " + HexDump(frame.data(), static_cast<int32_t>(n)), llDebug);
      Receive(ReplyBuffer.data(), kReplyBufferSize, reply_length, wait_ms);
      const bool echoed = RemoveEcho(frame, reply_length, wait_ms);
      ReplyLength = reply_length;
      LinkLog("Принято: " + HexDump(ReplyBuffer.data(), static_cast<int32_t>(reply_length)),
              llDebug);
      if (!echoed) Fail("Эхо запроса не получено", FailureKind::kBadReply);
      CheckReply(ReplyBuffer.data(), static_cast<int32_t>(reply_length));
      return;
    } catch (const Exception&) {
      if (StopRequested() || attempt >= Attempts) throw;
    }
  }
}

bool TModbus::RemoveEcho(const std::vector<uint8_t>& frame, uint32_t& count, uint32_t wait_ms) {
  if (Echo == TEchoMode::kOff) return true;
  uint8_t* buffer = ReplyBuffer.data();
  const uint32_t n = static_cast<uint32_t>(frame.size());
  const auto starts_like_frame = [&] {
    return std::equal(buffer, buffer + std::min(count, n), frame.begin());
  };
  // An echo cut by a pause comes in parts: gather it while it still matches.
  while (count < n && starts_like_frame()) {
    const TransportResult more = ReceiveMore(
        buffer, kReplyBufferSize, count, static_cast<int>(std::min<uint32_t>(wait_ms, INT32_MAX)));
    if (more == TransportResult::kTimeout) break;
    if (more != TransportResult::kDone) FailReceive(more);
  }
  if (count < n || !starts_like_frame()) return Echo == TEchoMode::kAuto && !EchoFound;
  if (!EchoFound) {
    EchoFound = true;
    LinkLog("Адаптер возвращает отправленные байты (эхо): они отбрасываются", llInfo);
  }
  std::copy(buffer + n, buffer + count, buffer);
  count -= n;
  // The reply itself, unless it came with the echo.
  if (count == 0) Receive(buffer, kReplyBufferSize, count, wait_ms);
  return true;
}

void TModbus::RequireReply(const uint8_t* reply, uint32_t length, uint32_t required_length,
                           uint8_t byte_count) {
  if (length != required_length || reply[2] != byte_count)
    Fail("Ошибка пакета", FailureKind::kBadReply);
}

double TModbus::DecodeFloat(const uint8_t* reply, uint32_t length) {
  RequireReply(reply, length, 9, 4);
  return std::bit_cast<float>(BigEndian32(reply + 3));
}

uint16_t TModbus::DecodeVer(const uint8_t* reply, uint32_t length) {
  RequireReply(reply, length, 7, 2);
  return static_cast<uint16_t>(reply[3] * 256 + reply[4]);
}

int32_t TModbus::DecodeSN(const uint8_t* reply, uint32_t length) {
  RequireReply(reply, length, 9, 4);
  return static_cast<int32_t>(BigEndian32(reply + 3));
}

uint8_t TModbus::DecodeAddr(const uint8_t* reply, uint32_t length) {
  RequireReply(reply, length, 7, 2);
  return reply[4];
}

template <typename T>
T TModbus::ReadRegisters(const uint8_t (&pdu)[5], T (TModbus::*decode)(const uint8_t*, uint32_t)) {
  ClearError();
  const uint8_t* reply;
  uint32_t length;
  Request(pdu, sizeof pdu, reply, length, ReplyTimeout);
  return (this->*decode)(reply, length);
}

void TModbus::ReadL(double& l) {
  l = ReadRegisters(kReadL, &TModbus::DecodeFloat);
  LinkLog(fmt::format("Принято: L={:.3f}", l), llInfo);
}

void TModbus::ReadT(double& t) {
  t = ReadRegisters(kReadT, &TModbus::DecodeFloat);
  LinkLog(fmt::format("Принято: T={:.1f}", t), llInfo);
}

void TModbus::ReadVer(uint16_t& version) {
  version = ReadRegisters(kReadVer, &TModbus::DecodeVer);
  LinkLog(fmt::format("Принято: Ver={}.{}", version >> 8, version & 0xFF), llInfo);
}

void TModbus::ReadSN(int32_t& serial_number) {
  serial_number = ReadRegisters(kReadSN, &TModbus::DecodeSN);
  LinkLog(fmt::format("Принято: SN={}", serial_number), llInfo);
}

void TModbus::ReadAddr(uint8_t& address) {
  address = ReadRegisters(kReadAddr, &TModbus::DecodeAddr);
  LinkLog(fmt::format("Принято: Addr={}", address), llInfo);
}

void TModbus::WriteCommand(const uint8_t* pdu) {
  const uint8_t* reply;
  uint32_t length;
  Request(pdu, 8, reply, length, ReplyTimeout);
  // A reply that passed the check is well formed, not yet the answer to this
  // write: it must be function 16 echoing the register and count sent.
  if (length != 8 || reply[1] != pdu[0] || !std::equal(pdu + 1, pdu + 5, reply + 2))
    Fail("Ошибка пакета", FailureKind::kBadReply);
}

void TModbus::WriteAddr(uint8_t new_address) {
  ClearError();
  const uint8_t pdu[] = {0x10, 0x00, 0x18, 0x00, 0x01, 0x02, 0x00, new_address};
  WriteCommand(pdu);
  LinkLog(fmt::format("Записано: Addr={}", new_address), llInfo);
}

void TModbus::SaveSettings() {
  ClearError();
  WriteCommand(kSaveSettings);
  LinkLog("Настройки сохранены прибором", llInfo);
}

void TModbus::Reboot() {
  ClearError();
  LinkLog("Попытка перезагрузки...", llInfo);
  WriteCommand(kReboot);
}
