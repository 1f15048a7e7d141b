// The serial port of the link: settings, opening, closing and the two transfers.

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "device/line_open.h"
#include "device/link_log.h"
#include "device/modbus.h"
#include "log/failure.h"
#include "platform/catalogue.h"
#include "platform/os_error.h"

namespace {

constexpr int kWriteTimeoutMs = 200;
// A read ends this long after its last byte, as a sensor's reply is sent without pauses.
constexpr int kReadSilenceMs = 20;
// A whole reply may pause this long between its parts, and last this long in all.
constexpr int kFrameGapMs = 100;
constexpr int64_t kWholeReplyMaxMs = 1000;

int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t NowMs() {
  return NowUs() / 1000;
}

// The length a reply will have by its header, as far as count bytes tell:
// what its header gives, the bytes that tell it, or count itself when it cannot say.
uint32_t FrameLengthOf(TFraming framing, const uint8_t* reply, uint32_t count) {
  if (framing == TFraming::kMbap) {
    const size_t whole = MbapFrameLength(reply, count);
    return whole != 0 ? static_cast<uint32_t>(whole) : 6;
  }
  if (const size_t whole = RtuFrameLength(reply, count); whole != 0)
    return static_cast<uint32_t>(whole);
  if (count < 2) return 2;
  return reply[1] == 3 || reply[1] == 4 ? 3 : count;
}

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
  if (PortName.empty()) Fail(N_("Порт не задан"), FailureKind::kUsage);
  if (IsOpen()) return;
  LinkLog("Открываем порт " + PortName, llDebug);
  const std::string path = PortMap.Resolve(PortName);
  DevicePath = path;
  ReportedOsError = 0;
  EchoFound = false;
  Stats.Clear();
  Transaction = 0;
  // One attempt (Attempts): no delay, and the stop is looked at after it.
  Handle = OpenLine(path, Opener, StopEvent.Handle());
  const int saved_error = platform::LastError();
  if (Handle) LinkLog("Порт открыт", llDebug);
  if (StopRequested()) Fail(N_("Принудительное завершение"), FailureKind::kStopped);
  if (!Handle) FailOpen(path, saved_error);
  if (const std::string note = Handle->OpenNote(); !note.empty()) LinkLog(note, llDebug);
  Framing = Handle->Framing();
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
  // A line that failed (a hang-up, a broken connection) fails its last purge
  // the same way: that failure has been reported once, where it happened.
  if (!Handle->Purge() && platform::LastError() != ReportedOsError) {
    try {
      FailOS();
    } catch (const Exception& e) {
      failure = e;
    }
  }
  Handle.reset();
  LogLineStats();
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
  if (ISerialLine* line = Handle->SerialLine(); line && !line->Configure(BaudRate, Parity))
    FailOS();
  LinkLog(fmt::format("Скорость порта: {}", BaudRate), llDebug);
}

void TModbus::SetupTimeouts() {
  if (!IsOpen()) return;
  if (ISerialLine* line = Handle->SerialLine(); line && !line->SetTimeouts()) FailOS();
}

void TModbus::Send(const uint8_t* data, uint32_t count) {
  if (!IsOpen()) return;
  if (!Handle->Purge()) FailOS();
  using R = TransportResult;
  switch (Handle->Send(data, count, StopEvent.Handle(), kWriteTimeoutMs)) {
    case R::kDone:
      SentAtUs = NowUs();
      return;
    case R::kStopped:
      Fail(N_("Принудительное завершение"), FailureKind::kStopped);
    case R::kTimeout:
      ErrorCode = 2;
      Fail(N_("Таймаут записи"), FailureKind::kWriteTimeout);
    case R::kFailed:
      FailOS();
    case R::kWaitFailed:
      Fail(N_("Ошибка записи"), FailureKind::kOs);
  }
}

TransportResult TModbus::ReceiveMore(uint8_t* buffer, uint32_t size, uint32_t& count, int wait_ms) {
  size_t got = 0;
  const TransportResult result = Handle->Receive(buffer + count, size - count, got,
                                                 StopEvent.Handle(), wait_ms, kReadSilenceMs);
  if (result == TransportResult::kDone) count += static_cast<uint32_t>(got);
  return result;
}

void TModbus::FailReceive(TransportResult result) {
  using R = TransportResult;
  switch (result) {
    case R::kStopped:
      Fail(N_("Принудительное завершение"), FailureKind::kStopped);
    case R::kTimeout:
      ErrorCode = 2;
      FailAt(N_("Таймаут чтения"), TimeoutLogLevel, FailureKind::kReadTimeout);
    case R::kFailed:
      FailOS();
    case R::kDone:
    case R::kWaitFailed:
      break;
  }
  Fail(N_("Ошибка чтения"), FailureKind::kOs);
}

void TModbus::Receive(uint8_t* buffer, uint32_t size, uint32_t& count, uint32_t wait_ms) {
  count = 0;
  FirstByteUs = 0;
  if (!IsOpen()) return;
  const int wait = static_cast<int>(std::min<uint32_t>(wait_ms, INT32_MAX));
  const int64_t start = NowMs();
  // The first byte alone: when it came is the line's turnaround.
  TransportResult result = ReceiveMore(buffer, std::min<uint32_t>(size, 1), count, wait);
  if (result != TransportResult::kDone) FailReceive(result);
  FirstByteUs = static_cast<uint32_t>(std::clamp<int64_t>(NowUs() - SentAtUs, 1, UINT32_MAX));
  if (!WholeReplies) {
    // The rest within the same wait, as one receive would have taken it.
    if (count == size) return;
    const int64_t left = std::max<int64_t>(0, wait - (NowMs() - start));
    result = ReceiveMore(buffer, size, count, static_cast<int>(left));
    if (result == TransportResult::kDone) return;
    count = 0;
    FailReceive(result);
  }
  // The wait is for the first byte; the rest follows at its own pace.
  const int64_t end = NowMs() + kWholeReplyMaxMs;
  while (count < size && count < FrameLengthOf(Framing, buffer, count)) {
    const int64_t left = end - NowMs();
    if (left <= 0) break;
    result =
        ReceiveMore(buffer, size, count, static_cast<int>(std::min<int64_t>(left, kFrameGapMs)));
    if (result == TransportResult::kTimeout) break;  // it ends short: the check will say so
    if (result != TransportResult::kDone) FailReceive(result);
  }
}

void TModbus::SkipLateAnswers(uint32_t& count, uint32_t wait_ms) {
  const int64_t end = SentAtUs / 1000 + wait_ms;
  while (Framing == TFraming::kMbap && MbapLateAnswer(ReplyBuffer.data(), count, Transaction)) {
    LinkLog("Отброшено: " + HexDump(ReplyBuffer.data(), static_cast<int32_t>(count)), llDebug);
    const int64_t left = end - NowMs();
    if (left <= 0) FailReceive(TransportResult::kTimeout);
    Receive(ReplyBuffer.data(), kReplyBufferSize, count, static_cast<uint32_t>(left));
  }
}

void TModbus::Drain(uint32_t quiet_ms, uint32_t max_ms) {
  if (!IsOpen()) return;
  std::vector<uint8_t> dropped(kReplyBufferSize);
  uint32_t count = 0;
  const int64_t end = NowMs() + max_ms;
  while (NowMs() < end) {
    if (count == dropped.size()) count = 0;  // the log shows the tail of a flood
    const TransportResult result =
        ReceiveMore(dropped.data(), static_cast<uint32_t>(dropped.size()), count,
                    static_cast<int>(std::min<uint32_t>(quiet_ms, INT32_MAX)));
    if (result == TransportResult::kTimeout) break;
    if (result != TransportResult::kDone) FailReceive(result);
  }
  if (count > 0)
    LinkLog("Отброшено: " + HexDump(dropped.data(), static_cast<int32_t>(count)), llDebug);
}
