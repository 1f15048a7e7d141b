// What this system calls its serial devices and its errors.

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/device_path.h"
#include "platform/os_error.h"

namespace {

TEST(SystemNames, DevicePaths) {
  EXPECT_EQ(platform::DefaultDevicePath(1), "/dev/ttyS0");
  // Port n names ttyS(n-1), so port 12 is ttyS11. DevicePathOfName puts /dev/ in front of the
  // name.
  EXPECT_EQ(platform::DefaultDevicePath(12), "/dev/ttyS11");
  EXPECT_EQ(platform::DefaultDevicePath(255), "/dev/ttyS254");
  EXPECT_EQ(platform::DevicePathOfName("ttyACM0"), "/dev/ttyACM0");
  EXPECT_TRUE(platform::IsDevicePath("/dev/pts/4"));
  // Only absolute /dev paths count as device paths; a Windows name, a relative path or a bare name
  // does not.
  for (const char* name : {"", "COM3", "dev/ttyS0", "ttyUSB0"}) {
    EXPECT_FALSE(platform::IsDevicePath(name)) << name;
  }
}

TEST(SystemNames, ErrorTexts) {
  EXPECT_EQ(platform::ErrorText(ENOENT), "No such file or directory");
  // A code the system does not know gives an empty text.
  EXPECT_EQ(platform::ErrorText(123456), "");
}

}  // namespace
