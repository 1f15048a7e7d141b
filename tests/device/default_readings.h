#pragma once
// Every read command against a simulated sensor with its default values.

#include <gtest/gtest.h>

#include "device/modbus.h"
#include "tests/support/sensor_values.h"

inline void ExpectDefaultReadings(TModbus& link) {
  EXPECT_EQ(ReadValues(link), (SensorValues{12.5, 21.0, 0x0102, 123456, 1}));
}
