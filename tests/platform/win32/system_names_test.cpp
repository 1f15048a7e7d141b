// What Windows calls its serial devices and its errors.

#include <gtest/gtest.h>

#include "platform/device_path.h"
#include "platform/exe_path.h"
#include "platform/file.h"
#include "platform/os_error.h"

namespace {

TEST(SystemNames, DevicePaths) {
  // Port n maps to \\.\COMn with the same number, unlike POSIX. A bare COM3 is not a device path.
  EXPECT_EQ(platform::DefaultDevicePath(1), "\\\\.\\COM1");
  EXPECT_EQ(platform::DefaultDevicePath(12), "\\\\.\\COM12");
  EXPECT_EQ(platform::DevicePathOfName("CNCA0"), "\\\\.\\CNCA0");
  EXPECT_TRUE(platform::IsDevicePath("\\\\.\\COM3"));
  EXPECT_FALSE(platform::IsDevicePath("COM3"));
}

TEST(SystemNames, ErrorTextsAreOneLineOfUtf8) {
  // The open is meant to fail; only the error it leaves in LastError is used.
  platform::OpenForReading(platform::ExecutableDir() + "no such folder\\no such file");
  const int code = platform::LastError();
  EXPECT_NE(code, 0);
  const std::string text = platform::ErrorText(code);
  ASSERT_FALSE(text.empty());
  // The text must not end in a line break, in either form.
  EXPECT_NE(text.back(), '\n');
  EXPECT_NE(text.back(), '\r');
  // A code the system does not know gives an empty text.
  EXPECT_EQ(platform::ErrorText(123456), "");
}

TEST(SystemNames, FileNamesAreUtf8) {
  const std::string path = platform::ExecutableDir() + "krt файл.txt";
  // Clears anything left from an earlier run; whether that removal succeeds is not checked.
  platform::RemoveFile(path);
  // The Cyrillic name and content check that UTF-8 paths and bytes come back unchanged.
  ASSERT_TRUE(platform::AppendToFile(path, "данные"));
  std::string text;
  ASSERT_TRUE(platform::ReadWholeFile(path, text));
  EXPECT_EQ(text, "данные");
  EXPECT_TRUE(platform::RemoveFile(path));
}

}  // namespace
