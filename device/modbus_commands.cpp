// The transaction and the sensor's commands.

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <vector>

#include "device/link_log.h"
#include "device/modbus.h"
#include "platform/catalogue.h"
#include "platform/failure.h"

namespace {

// Joins four bytes with the first as the most significant, so 0x12 0x34 0x56 0x78 gives
// 0x12345678.
uint32_t BigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Each read PDU is function 3 (read holding registers), a two-byte starting register and a
// two-byte register count, high byte first; a count of 2 asks for four data bytes and a count of 1
// for two, which are the byte counts the decoders require.
constexpr uint8_t kReadL[] = {0x03, 0x00, 0x02, 0x00, 0x02};
constexpr uint8_t kReadT[] = {0x03, 0x00, 0x04, 0x00, 0x02};
constexpr uint8_t kReadVer[] = {0x03, 0x00, 0x14, 0x00, 0x01};
constexpr uint8_t kReadSN[] = {0x03, 0x00, 0x16, 0x00, 0x02};
constexpr uint8_t kReadAddr[] = {0x03, 0x00, 0x18, 0x00, 0x01};
// Function 16 (write multiple registers): register, count 1, byte count 2, then the value 0x0001;
// eight bytes, the length WriteCommand always sends.
constexpr uint8_t kSaveSettings[] = {0x10, 0x00, 0x3C, 0x00, 0x01, 0x02, 0x00, 0x01};
constexpr uint8_t kReboot[] = {0x10, 0x00, 0x3D, 0x00, 0x01, 0x02, 0x00, 0x01};

}  // namespace

// The reply pointer and both lengths are set first, so a caller sees the buffer and zero even when
// Send throws; the transaction number grows on every request, RTU ones included.
void TModbus::Request(const uint8_t* pdu, int32_t pdu_length, const uint8_t*& reply,
                      uint32_t& reply_length, uint32_t wait_ms) {
  reply = ReplyBuffer.data();
  reply_length = 0;
  ReplyLength = 0;
  const std::vector<uint8_t> frame =
      FrameRequest(Framing, Address, ++Transaction, pdu, static_cast<size_t>(pdu_length));
  const auto n = static_cast<int32_t>(frame.size());
  TAddressStats& stats = Stats.At(Address);
  // One attempt (Attempts): whatever fails is passed on.
  Send(frame.data(), static_cast<uint32_t>(n));
  ++stats.requests;
  LinkLog("Передано: " + HexDump(frame.data(), n), llDebug);
  Receive(ReplyBuffer.data(), kReplyBufferSize, reply_length, wait_ms);
  // The echo is taken off before the reply is logged, counted and checked, so all of these see the
  // sensor's bytes only.
  const bool echoed = RemoveEcho(frame, reply_length, wait_ms);
  SkipLateAnswers(reply_length, wait_ms);
  ReplyLength = reply_length;
  if (reply_length > 0) ++stats.replies;
  // Turnaround is recorded only when the first byte's time is known; RemoveEcho zeroes it when the
  // reply came in the same bytes as the echo.
  if (reply_length > 0 && FirstByteUs > 0)
    stats.turnaround_ms.push_back(TurnaroundMs(FirstByteUs, frame.size(), Handle->CharTimeUs()));
  LinkLog("Принято: " + HexDump(ReplyBuffer.data(), static_cast<int32_t>(reply_length)), llDebug);
  // A missing echo fails only after the received bytes were logged, so the log shows what came
  // instead.
  if (!echoed) Fail(N_("Эхо запроса не получено"), FailureKind::kBadReply);
  CheckReply(ReplyBuffer.data(), static_cast<int32_t>(reply_length));
}

// Reads on while the bytes so far match the frame and are fewer than it; a time-out ends that
// gathering. When no whole echo came, only kAuto that has not yet found one in this opening
// accepts the bytes as a reply; kOn, or kAuto after an echo was seen, returns false.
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
  ++Stats.At(Address).echoes;
  if (!EchoFound) {
    EchoFound = true;
    LinkLog("Адаптер возвращает отправленные байты (эхо): они отбрасываются", llInfo);
  }
  // The reply is moved to the front over the echo: an 8-byte echo and a 7-byte reply received
  // together leave count 7.
  std::copy(buffer + n, buffer + count, buffer);
  count -= n;
  FirstByteUs = 0;  // the echo's: the reply's own first byte is not known
  // The reply itself, unless it came with the echo.
  if (count == 0) Receive(buffer, kReplyBufferSize, count, wait_ms);
  return true;
}

// required_length is the RTU frame length; on an MBAP line the expected length is the same PDU
// behind the MBAP header. A length that does not match gives an empty view, which fails before any
// byte of it is read. For DecodeFloat: 9 bytes means a 6-byte PDU, namely function, byte count 4
// and four data bytes.
TPduView TModbus::RequireReply(const uint8_t* reply, uint32_t length, uint32_t required_length,
                               uint8_t byte_count) {
  // An RTU frame is its PDU and three bytes (address, CRC).
  const size_t pdu_length = required_length - 3;
  const size_t framed = Framing == TFraming::kMbap ? pdu_length + kMbapHeader : required_length;
  const TPduView pdu = length == framed ? PduOf(Framing, reply, length) : TPduView{reply, 0};
  if (pdu.length != pdu_length || pdu.data[1] != byte_count)
    Fail(N_("Ошибка пакета"), FailureKind::kBadReply);
  return pdu;
}

double TModbus::DecodeFloat(const uint8_t* reply, uint32_t length) {
  const TPduView pdu = RequireReply(reply, length, 9, 4);
  // Offset 2 skips the function and byte count.
  return std::bit_cast<float>(BigEndian32(pdu.data + 2));
}

uint16_t TModbus::DecodeVer(const uint8_t* reply, uint32_t length) {
  const TPduView pdu = RequireReply(reply, length, 7, 2);
  return static_cast<uint16_t>(pdu.data[2] * 256 + pdu.data[3]);
}

int32_t TModbus::DecodeSN(const uint8_t* reply, uint32_t length) {
  const TPduView pdu = RequireReply(reply, length, 9, 4);
  return static_cast<int32_t>(BigEndian32(pdu.data + 2));
}

uint8_t TModbus::DecodeAddr(const uint8_t* reply, uint32_t length) {
  const TPduView pdu = RequireReply(reply, length, 7, 2);
  // Only the register's low byte is taken as the address.
  return pdu.data[3];
}

// Any failure throws out of Request or the decoder, so the callers' assignments never run and
// their out-parameters stay unwritten.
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

// Request has already passed CheckReply; this adds that the 5-byte reply PDU repeats the function,
// register and count sent, e.g. 0x10 0x00 0x3C 0x00 0x01 for kSaveSettings.
void TModbus::WriteCommand(const uint8_t* pdu) {
  const uint8_t* reply;
  uint32_t length;
  Request(pdu, 8, reply, length, ReplyTimeout);
  // A reply that passed the check is well formed, not yet the answer to this
  // write: it must be function 16 echoing the register and count sent.
  const TPduView answer = PduOf(Framing, reply, length);
  if (answer.length != 5 || answer.data[0] != pdu[0] ||
      !std::equal(pdu + 1, pdu + 5, answer.data + 1))
    Fail(N_("Ошибка пакета"), FailureKind::kBadReply);
}

void TModbus::WriteAddr(uint8_t new_address) {
  ClearError();
  // Writes new_address as the low byte of the register that kReadAddr reads.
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
  // The attempt is logged before the write, so it shows even when the write fails.
  LinkLog("Попытка перезагрузки...", llInfo);
  WriteCommand(kReboot);
}
