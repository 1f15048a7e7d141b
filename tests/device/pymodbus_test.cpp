// The link against a Modbus RTU slave we did not write: pymodbus on a
// pseudo-terminal, run by the system's Python as a child process.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "device/modbus.h"
#include "log/failure.h"
#include "tests/support/pymodbus_peer.h"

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
    double l = 0, t = 0;
    uint16_t version = 0;
    int32_t serial_number = 0;
    uint8_t bus_address = 0;
    link.ReadL(l);
    link.ReadT(t);
    link.ReadVer(version);
    link.ReadSN(serial_number);
    link.ReadAddr(bus_address);
    EXPECT_EQ(l, 12.5);
    EXPECT_EQ(t, 21.5);
    EXPECT_EQ(version, 0x0102);
    EXPECT_EQ(serial_number, 123456);
    EXPECT_EQ(bus_address, address == 1 ? 7 : 9);
    link.WriteAddr(9);
    link.ReadAddr(bus_address);
    EXPECT_EQ(bus_address, 9);  // the slave stored it
    link.SaveSettings();
    link.Reboot();
    link.Close();
  }
}

}  // namespace
