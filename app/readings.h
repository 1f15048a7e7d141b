#pragma once
// The values read from the sensor, and the one read behind each row.

#include <cstdint>
#include <optional>
#include <string>

#include "app/value_text.h"

class TModbus;

struct TReadings {
  double l = 0;          // displacement, mm
  double t = 0;          // temperature, °C
  uint16_t version = 0;  // major in the high byte
  int32_t serial_number = 0;
  uint8_t old_address = 0;  // the address the sensor reported
  // The address read back after re-addressing; none while it was not.
  std::optional<uint8_t> new_address;
  // The rows read so far, a bit (1 << row) each: after a failure part-way the
  // values of the others are not the sensor's.
  uint32_t read_rows = 0;

  bool Has(TRow row) const { return (read_rows >> row) & 1u; }
};

// Reads the value of row on the link's open port, at the link's address, into
// readings and returns its text. kRowOldAddr and kRowNewAddr both read the
// address. Failures of the link are raised; readings then stays as it was.
std::string ReadRow(TModbus& link, TRow row, TReadings& readings);

// The text of one value alone, as a single-value operation shows it.
std::string ReadRowText(TModbus& link, TRow row);
