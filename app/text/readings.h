#pragma once
// The values read from a sensor, and which rows they were read for. Data
// only: what reads them is app/ops/read_row.h.

#include <cstdint>
#include <optional>

#include "app/text/value_text.h"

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
  // "Пуск": the address given, once its request went out. Whatever ended the
  // sequence after that, the sensor may answer at it.
  std::optional<uint8_t> sent_address;

  bool Has(TRow row) const { return (read_rows >> row) & 1u; }
  // "Пуск" did what was asked: the sensor read back the very address sent.
  bool Configured() const { return new_address && new_address == sent_address; }
  // It answered at the new address but reported another one.
  bool AddressMismatch() const { return new_address && new_address != sent_address; }
};
