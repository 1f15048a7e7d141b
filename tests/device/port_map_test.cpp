// COM names without a "Ports" line, over a fake /sys and /dev.

#include <gtest/gtest.h>

#include "device/port_map.h"
#include "platform/device_path.h"
#include "tests/support/fake_serial_tree.h"

namespace {

TEST(PortMap, UnmappedNamesGoToTheSystemsPortsInOrder) {
  FakeTree tree;
  tree.AddUart("ttyS0", "4");
  tree.AddUsbSerial("ttyUSB3", kFtdi, kFtdiId);
  TPortMap map;
  map.roots = tree.Roots();
  EXPECT_EQ(map.Resolve("COM1"), tree.Dev() + "/ttyS0");
  // The adapter by the name that survives replugging, not by ttyUSB3.
  EXPECT_EQ(map.Resolve("COM2"), tree.Dev() + "/serial/by-id/" + kFtdiId);
  EXPECT_EQ(map.Resolve("COM3"), platform::DefaultDevicePath(3));
  map.entries["COM2"] = "/dev/ttyACM0";  // a "Ports" line overrides everything
  EXPECT_EQ(map.Resolve("COM2"), "/dev/ttyACM0");
}

}  // namespace
