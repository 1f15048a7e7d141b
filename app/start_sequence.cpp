#include "app/start_sequence.h"

#include "app/port_session.h"
#include "device/modbus.h"
#include "log/failure.h"

namespace {

constexpr int kReadBackAttempts = 10;

// Inside a catch block: a failure that the sequence drops, unless the user asked to stop.
void DropUnlessStopped(const TModbus& link) {
  if (StopRequested(link.GetStopEvent())) throw;
}

}  // namespace

TReadings RunStartSequence(TModbus& link, uint8_t new_address, const TRowSink& row) {
  TReadings readings;
  RunStartSequence(link, new_address, row, readings);
  return readings;
}

void RunStartSequence(TModbus& link, uint8_t new_address, const TRowSink& row,
                      TReadings& readings) {
  // The sensor answers address 0 whatever its own address is.
  link.SetAddress(0);
  WithOpenPort(link, [&] {
    for (TRow r : {kRowL, kRowT, kRowVer, kRowSN, kRowOldAddr}) row(r, ReadRow(link, r, readings));

    link.WriteAddr(new_address);
    link.SaveSettings();
    try {
      link.Reboot();
    } catch (const Exception&) {
      // A restarting sensor need not answer; the read-back tells whether it came back.
      DropUnlessStopped(link);
    }
    link.SetAddress(new_address);
    readings.new_address = ReadAddressBack(link);
    if (readings.new_address) readings.read_rows |= 1u << kRowNewAddr;
    row(kRowNewAddr, readings.new_address ? AddressText(*readings.new_address) : std::string());
  });
}

std::optional<uint8_t> ReadAddressBack(TModbus& link) {
  for (int attempt = 0; attempt < kReadBackAttempts; ++attempt) {
    try {
      uint8_t address = 0;
      link.ReadAddr(address);
      return address;
    } catch (const Exception&) {
      // Logged by the link; the sensor may still be restarting.
      DropUnlessStopped(link);
    }
  }
  return std::nullopt;
}
