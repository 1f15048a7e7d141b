#pragma once
// The five values a sensor reports, read over a link one command after
// another; a failing command raises as it always does.

#include <cstdint>
#include <ostream>

#include "device/modbus.h"

struct SensorValues {
  double l = 0, t = 0;
  uint16_t version = 0;
  int32_t serial_number = 0;
  uint8_t address = 0;
  bool operator==(const SensorValues&) const = default;
};

inline void PrintTo(const SensorValues& v, std::ostream* out) {
  *out << "{L " << v.l << ", T " << v.t << ", Ver 0x" << std::hex << v.version << std::dec
       << ", SN " << v.serial_number << ", address " << int{v.address} << "}";
}

inline SensorValues ReadValues(TModbus& link) {
  SensorValues v;
  link.ReadL(v.l);
  link.ReadT(v.t);
  link.ReadVer(v.version);
  link.ReadSN(v.serial_number);
  link.ReadAddr(v.address);
  return v;
}
