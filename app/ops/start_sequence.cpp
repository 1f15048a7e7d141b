#include "app/ops/start_sequence.h"

#include <chrono>

#include "app/ops/ask_sensor.h"
#include "app/ops/restart.h"
#include "app/port/link_mode.h"
#include "app/port/port_session.h"
#include "device/modbus.h"
#include "log/failure.h"

namespace {

constexpr int kReadBackAttempts = 10;
// Between the attempts beyond the ten, so that a garbled answer is no busy loop.
constexpr int kBudgetPauseMs = 100;

// One attempt under AskSensor: the sensor may still be restarting.
std::optional<uint8_t> TryReadAddress(TModbus& link) {
  uint8_t address = 0;
  if (AskSensor(link, [&] { link.ReadAddr(address); }).outcome != TAsked::kAnswered)
    return std::nullopt;
  return address;
}

}  // namespace

TReadings RunStartSequence(TModbus& link, uint8_t new_address, const TRowSink& row,
                           uint32_t restart_budget_ms) {
  TReadings readings;
  RunStartSequence(link, new_address, row, readings, restart_budget_ms);
  return readings;
}

void RunStartSequence(TModbus& link, uint8_t new_address, const TRowSink& row, TReadings& readings,
                      uint32_t restart_budget_ms) {
  // The sensor answers address 0 whatever its own address is.
  link.SetAddress(0);
  WithOpenPort(link, [&] {
    for (TRow r : {kRowL, kRowT, kRowVer, kRowSN, kRowOldAddr}) row(r, ReadRow(link, r, readings));

    readings.sent_address = new_address;
    link.WriteAddr(new_address);
    link.SaveSettings();
    // The read-back tells whether it came back.
    RestartSensor(link);
    link.SetAddress(new_address);
    readings.new_address = ReadAddressBack(link, restart_budget_ms);
    if (readings.new_address) readings.read_rows |= 1u << kRowNewAddr;
    row(kRowNewAddr, readings.new_address ? AddressText(*readings.new_address) : std::string());
  });
}

std::optional<uint8_t> ReadAddressBack(TModbus& link, uint32_t budget_ms) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(budget_ms);
  for (int attempt = 0; attempt < kReadBackAttempts; ++attempt) {
    if (const auto address = TryReadAddress(link)) return address;
  }
  // A long restart must not fill the log with time-outs.
  const TLinkMode patient(link, {link.GetReplyTimeout(), llDebug, link.GetLogLimit()});
  while (Clock::now() < end) {
    if (platform::WaitHandle(link.GetStopEvent(), kBudgetPauseMs) == 0)
      RaiseLogError("Принудительное завершение", FailureKind::kStopped);
    if (const auto address = TryReadAddress(link)) return address;
  }
  return std::nullopt;
}
