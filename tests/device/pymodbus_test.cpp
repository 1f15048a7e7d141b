// The link against a Modbus RTU slave we did not write: pymodbus on a
// pseudo-terminal, run by the system's Python as a child process.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "device/modbus.h"
#include "platform/failure.h"
#include "tests/support/pymodbus_peer.h"
#include "tests/support/sensor_values.h"

namespace {

TEST(Pymodbus, EveryCommandAgainstAnIndependentSlave) {
  if (std::system("/usr/bin/python3 -c 'import pymodbus, serial_asyncio' 2>/dev/null") != 0) {
    GTEST_SKIP() << "python3-pymodbus and python3-serial-asyncio are not installed";
  }
  PymodbusPeer peer(KRT_PYMODBUS_PEER);
  ASSERT_FALSE(peer.Path().empty()) << "the pymodbus peer did not start";
  TModbus link;
  link.SetParity(0);
  link.SetPortName(peer.Path());
  for (const uint8_t address : {uint8_t{1}, uint8_t{0}}) {
    SCOPED_TRACE(int{address});
    link.SetAddress(address);
    link.Open();
    const uint8_t bus_address = address == 1 ? 7 : 9;
    EXPECT_EQ(ReadValues(link), (SensorValues{12.5, 21.5, 0x0102, 123456, bus_address}));
    link.WriteAddr(9);
    uint8_t stored = 0;
    link.ReadAddr(stored);
    EXPECT_EQ(stored, 9);  // the slave stored it
    link.SaveSettings();
    link.Reboot();
    link.Close();
  }
}

}  // namespace
