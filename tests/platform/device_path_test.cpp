// How POSIX systems name serial devices.

#include <gtest/gtest.h>

#include "platform/device_path.h"

namespace {

// Port numbers start at one: port 1 gives ttyS0 and 255 gives ttyS254. IsDevicePath accepts only
// an absolute path under /dev, so bare and relative names fail.
TEST(DevicePathTest, PortsAndNames) {
  EXPECT_EQ(platform::DefaultDevicePath(1), "/dev/ttyS0");
  EXPECT_EQ(platform::DefaultDevicePath(255), "/dev/ttyS254");
  EXPECT_EQ(platform::DevicePathOfName("ttyUSB0"), "/dev/ttyUSB0");
  EXPECT_TRUE(platform::IsDevicePath("/dev/pts/4"));
  for (const char* name : {"", "COM1", "dev/ttyS0", "ttyUSB0"}) {
    EXPECT_FALSE(platform::IsDevicePath(name)) << name;
  }
}

}  // namespace
