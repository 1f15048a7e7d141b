/*
 * Runs the start sequence in one port session. It reads five values at address 0 and passes each
 * to the row sink as soon as it is read. It then writes and stores the new address, restarts the
 * sensor and reads the address back at the new address. WithOpenPort opens the port first and
 * closes it on every path; failures other than those of the restart and the read-back reach the
 * caller.
 */
#include "cli/start_sequence.h"

#include <fmt/format.h>

#include "cli/port_session.h"
#include "cli/value_text.h"
#include "device/modbus.h"
#include "log/failure.h"

namespace {

constexpr int kReadBackAttempts = 10;

// A failure that the sequence drops, unless the user asked to stop.
void DropUnlessStopped(const TModbus& modbus) {
  // The bare throw rethrows the exception being handled, so this may only be called inside a catch
  // block; a stop request turns the dropped failure back into one the caller sees.
  if (StopRequested(modbus.GetStopEvent())) throw;
}

}  // namespace

void RunStartSequence(TModbus& modbus, uint8_t new_address, const RowSink& row) {
  // Set before the port opens, so every read in the first half goes to address 0 and failures
  // there record address 0.
  modbus.SetAddress(0);
  WithOpenPort(modbus, [&] {
    double l = 0, t = 0;
    uint16_t version = 0;
    int32_t serial_number = 0;
    uint8_t address = 0;
    modbus.ReadL(l);
    row("L, мм", LText(l));
    modbus.ReadT(t);
    row("T, °C", TText(t));
    modbus.ReadVer(version);
    row("Ver", VersionText(version));
    modbus.ReadSN(serial_number);
    row("SN", fmt::format("{}", serial_number));
    modbus.ReadAddr(address);
    row("Адрес старый", fmt::format("{}", address));

    modbus.WriteAddr(new_address);
    modbus.SaveSettings();
    try {
      modbus.Reboot();
    } catch (const Exception&) {
      // A restarting sensor does not answer; the read-back tells whether it came back.
      DropUnlessStopped(modbus);
    }
    // From here on, requests go to the new address.
    modbus.SetAddress(new_address);
    std::string read_back;
    // If all ten attempts fail, read_back stays empty and the last row gets an empty value, as
    // RowSink allows.
    for (int attempt = 0; attempt < kReadBackAttempts; ++attempt) {
      try {
        modbus.ReadAddr(address);
        read_back = fmt::format("{}", address);
        break;
      } catch (const Exception&) {
        DropUnlessStopped(modbus);
      }
    }
    row("Адрес новый", read_back);
  });
}
