#pragma once
// Every read command against a simulated sensor with its default values.

#include <gtest/gtest.h>

#include "device/modbus.h"

inline void ExpectDefaultReadings(TModbus& link) {
  double l = 0, t = 0;
  uint16_t version = 0;
  int32_t serial_number = 0;
  uint8_t address = 0;
  link.ReadL(l);
  link.ReadT(t);
  link.ReadVer(version);
  link.ReadSN(serial_number);
  link.ReadAddr(address);
  EXPECT_EQ(l, 12.5);
  EXPECT_EQ(t, 21.0);
  EXPECT_EQ(version, 0x0102);
  EXPECT_EQ(serial_number, 123456);
  EXPECT_EQ(address, 1);
}
