// The link object, its error record, frames and the reply check.

#include <array>

#include "device/line_open.h"
#include "device/link_log.h"
#include "device/modbus.h"
#include "log/failure.h"
#include "log/log.h"
#include "platform/catalogue.h"
#include "platform/os_error.h"
#include "platform/port_error.h"
#include "platform/serial_port.h"
#include "platform/socket.h"

namespace {

// CRC-16/MODBUS a byte at a time: reflected polynomial 0xA001, built once.
constexpr std::array<uint16_t, 256> MakeCrcTable() {
  std::array<uint16_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    uint16_t crc = static_cast<uint16_t>(i);
    // Shifts right one bit at a time and XORs in the reflected polynomial whenever the bit shifted
    // out is 1; table[i] is the CRC step for byte value i.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    table[i] = crc;
  }
  return table;
}

// constexpr makes the table be computed at compile time.
constexpr std::array<uint16_t, 256> kCrcTable = MakeCrcTable();

}  // namespace

void TModbus::SetDefaultTransportOpener(TransportOpener opener) {
  SetDefaultSerialOpener(std::move(opener));
}

// Copies the serial opener current at construction, so a later SetDefaultTransportOpener does not
// reach this link.
TModbus::TModbus() : ReplyBuffer(kReplyBufferSize), Opener(DefaultSerialOpener()) {
  ClearError();
}

TModbus::~TModbus() {
  // Close can fail through FailOS; an exception leaving a destructor would end the program, so it
  // is caught here.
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
  // Drops lines whose level is past LogLimit before any tag is added.
  if (level > LogLimit) return;
  if (LogTag.empty()) {
    ::LinkLog(text, level);
  } else {
    ::LinkLog(LogTag + std::string(text), level);
  }
}

void TModbus::Fail(const std::string& text, FailureKind kind) {
  FailAt(text, llError, kind);
}

void TModbus::FailAt(const std::string& text, TLogLevel level, FailureKind kind) {
  Raise(Exception(text, kind, Facts()), level);
}

void TModbus::Raise(const Exception& failure, TLogLevel level) {
  // A code set earlier, such as CheckMbap's 2, is kept; otherwise it becomes 1.
  if (ErrorCode == 0) ErrorCode = 1;
  ErrorText = failure.Message();
  CountFailure(failure.Kind());
  // Errors are always logged; other levels are logged only within LogLimit and otherwise passed as
  // llNone.
  RaiseLog(failure, level == llError || level <= LogLimit ? level : llNone, LogTag);
}

void TModbus::FailOS() {
  // The error is read first, before later calls can overwrite the last OS error.
  const int code = platform::LastError();
  ReportedOsError = code;
  FailureFacts facts = Facts();
  facts.os_error = code;
  // A port that PortGone reports as gone becomes kDisconnected instead of kOs.
  const bool gone = platform::PortGone(code);
  if (gone) facts.port_failure = platform::PortFailure::kGone;
  Raise(Exception(platform::ErrorText(code), gone ? FailureKind::kDisconnected : FailureKind::kOs,
                  std::move(facts)),
        llError);
}

void TModbus::FailOpen(const std::string& path, int os_error) {
  FailureFacts facts = FactsAt(path);
  facts.os_error = os_error;
  // Serial paths map the code through PortFailureOf, network lines through NetFailureOf.
  facts.port_failure = LineKindOf(path) == TLineKind::kSerial ? platform::PortFailureOf(os_error)
                                                              : platform::NetFailureOf(os_error);
  // The two special codes get their own messages; FailOpen relies on Raise not returning, since
  // its calls follow one another with no else.
  if (os_error == platform::kErrorNotASerialLine)
    Raise(Exception(N_("Устройство не является последовательным портом: {}"), {path},
                    FailureKind::kOs, std::move(facts)),
          llError);
  if (os_error == platform::kErrorOwnTerminal)
    Raise(Exception(N_("Это терминал, в котором работает программа, а не порт датчика: {}"), {path},
                    FailureKind::kUsage, std::move(facts)),
          llError);
  Raise(Exception(platform::ErrorText(os_error), FailureKind::kOs, std::move(facts)), llError);
}

FailureFacts TModbus::Facts() const {
  // While the port is open, this is the path actually opened; otherwise it is what the port map
  // resolves PortName to now.
  return FactsAt(IsOpen() ? DevicePath : PortMap.Resolve(PortName));
}

FailureFacts TModbus::FactsAt(const std::string& device) const {
  FailureFacts facts;
  facts.port = PortName;
  facts.device = device;
  // Records the matching port-map entry as key=value, only when there is one.
  if (const std::string key = PortMap.EntryOf(PortName); !key.empty())
    facts.port_entry = key + "=" + PortMap.entries.at(key);
  facts.address = Address;
  return facts;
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
  // Table-driven CRC-16/MODBUS starting from 0xFFFF; running it over a frame that includes its
  // CRC, low byte first, yields 0.
  for (int32_t i = 0; i < count; ++i) crc = (crc >> 8) ^ kCrcTable[(crc ^ data[i]) & 0xFF];
  return crc;
}

std::string TModbus::HexDump(const uint8_t* data, int32_t count) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  // A zero or negative count gives an empty string.
  if (count <= 0) return text;
  // Two digits and a space per byte: {0x01, 0xAB} gives "01 AB".
  text.reserve(static_cast<size_t>(count) * 3);
  for (int32_t i = 0; i < count; ++i) {
    if (i > 0) text += ' ';
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 0x0F];
  }
  return text;
}

void TModbus::CheckReply(const uint8_t* reply, int32_t length) {
  if (Framing == TFraming::kMbap) return CheckMbap(reply, length);
  constexpr FailureKind kBad = FailureKind::kBadReply;
  // Five bytes is the shortest RTU reply (an exception), and the checks below read at least that
  // much.
  if (length < 5) Fail(N_("Ошибка пакета"), kBad);
  if (reply[0] != Address) Fail(N_("Неверный адрес"), kBad);
  // The CRC over the whole frame, CRC included, is 0 when the frame is intact.
  if (Crc16(reply, length) != 0) Fail(N_("Ошибка CRC"), kBad);
  CheckPdu(PduOf(Framing, reply, static_cast<size_t>(length)));
}

void TModbus::CheckMbap(const uint8_t* reply, int32_t length) {
  constexpr FailureKind kBad = FailureKind::kBadReply;
  // The gateway's own exceptions: no path to the sensor, or the sensor did not answer.
  constexpr uint8_t kPathUnavailable = 0x0A, kTargetFailed = 0x0B;
  // The header plus a function byte and one more byte is the shortest PDU that CheckPdu reads.
  if (length < static_cast<int32_t>(kMbapHeader) + 2) Fail(N_("Ошибка пакета"), kBad);
  const size_t n = static_cast<size_t>(length);
  // Another exchange's reply (transaction, protocol, length) or another unit's.
  if ((reply[0] << 8 | reply[1]) != Transaction || reply[2] != 0 || reply[3] != 0 ||
      MbapFrameLength(reply, n) != n || reply[6] != Address)
    Fail(N_("Неверный адрес"), kBad);
  const TPduView pdu = PduOf(Framing, reply, n);
  // The gateway's path and target exceptions count as a read timeout, not as a sensor exception.
  if (pdu.length == 2 && (pdu.data[0] & 0x80) &&
      (pdu.data[1] == kPathUnavailable || pdu.data[1] == kTargetFailed)) {
    // Set before FailAt, so Raise keeps 2 instead of writing 1.
    ErrorCode = 2;
    FailAt(N_("Таймаут чтения"), TimeoutLogLevel, FailureKind::kReadTimeout);
  }
  CheckPdu(pdu);
}

void TModbus::CheckPdu(TPduView pdu) {
  constexpr FailureKind kBad = FailureKind::kBadReply;
  const uint8_t function = pdu.data[0];
  if (function == 3 || function == 4) {
    // A read reply PDU is the function, the byte count and then that many bytes.
    if (pdu.length != size_t{pdu.data[1]} + 2) Fail(N_("Ошибка пакета"), kBad);
  } else if (function == 16) {
    // A write-multiple reply PDU is the function, the start address and the quantity: 5 bytes.
    if (pdu.length != 5) Fail(N_("Ошибка пакета"), kBad);
  } else if (function & 0x80) {
    // A two-byte exception PDU is the sensor's own refusal; any other length counts as garbled.
    if (pdu.length == 2) Fail(N_("Ошибка данных"), FailureKind::kSensorException);
    Fail(N_("Ошибка пакета"), kBad);
  } else {
    Fail(N_("Ошибка пакета"), kBad);
  }
}

std::optional<uint8_t> TModbus::GetReplyAddress() const {
  // The unit byte is last in the MBAP header, at index 6; RTU puts the address first.
  const size_t at = Framing == TFraming::kMbap ? kMbapHeader - 1 : 0;
  // Returns nullopt when the reply is too short to hold the address byte.
  if (ReplyLength <= at) return std::nullopt;
  return ReplyBuffer[at];
}

void TModbus::CountFailure(FailureKind kind) {
  // At() creates the address's entry on first use, so a failure alone makes an address appear.
  TAddressStats& s = Stats.At(Address);
  // Other kinds, such as OS, usage or disconnect failures, are not counted here.
  if (kind == FailureKind::kReadTimeout) ++s.timeouts;
  if (kind == FailureKind::kBadReply) ++s.garbled;
  if (kind == FailureKind::kSensorException) ++s.exceptions;
}

void TModbus::LogLineStats() const {
  const TAddressStats total = Stats.Total();
  // Not within LogLimit: one line per opening, also for a watch that logs failures only.
  if (total.requests > 1) ::LinkLog(LogTag + "Связь: " + LineStatsText(total), llInfo);
}
