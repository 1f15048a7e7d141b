/*
 * Each form row maps to one sensor read: ReadValue picks the link call and its text, ReadRow also
 * marks the row as read, and ReadRowText reads into a throwaway TReadings.
 */
#include "app/ops/read_row.h"

#include "device/modbus.h"

namespace {

std::string ReadValue(TModbus& link, TRow row, TReadings& readings) {
  switch (row) {
    case kRowL:
      link.ReadL(readings.l);
      return DisplacementText(readings.l);
    case kRowT:
      link.ReadT(readings.t);
      return TemperatureText(readings.t);
    case kRowVer:
      link.ReadVer(readings.version);
      return VersionText(readings.version);
    case kRowSN:
      link.ReadSN(readings.serial_number);
      return SerialNumberText(readings.serial_number);
    case kRowOldAddr:
      link.ReadAddr(readings.old_address);
      return AddressText(readings.old_address);
    // Read through a local because new_address is optional; it is set only once the read has
    // returned.
    case kRowNewAddr: {
      uint8_t address = 0;
      link.ReadAddr(address);
      readings.new_address = address;
      return AddressText(address);
    }
  }
  return {};
}

}  // namespace

std::string ReadRow(TModbus& link, TRow row, TReadings& readings) {
  std::string text = ReadValue(link, row, readings);
  // Reached only when the read did not raise, so a failed row stays unmarked.
  readings.read_rows |= 1u << row;
  return text;
}

std::string ReadRowText(TModbus& link, TRow row) {
  TReadings readings;
  return ReadRow(link, row, readings);
}
