#pragma once
// A file of the test's own beside the test binary, opened the way the log is.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/exe_path.h"
#include "platform/shared_file.h"

class SharedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = platform::ExecutableDir() + "shared_" + info->name() + ".log";
    platform::RemoveFile(path_);
  }
  void TearDown() override { platform::RemoveFile(path_); }
  platform::FileHandle Open() {
    platform::OpenRefusal refusal = platform::OpenRefusal::kNotRegular;
    platform::FileHandle file = platform::OpenRegularForAppend(path_, refusal);
    EXPECT_TRUE(file.Valid());
    EXPECT_EQ(refusal, platform::OpenRefusal::kNone);
    return file;
  }
  std::string Read() {
    std::string text;
    EXPECT_TRUE(platform::ReadWholeFile(path_, text));
    return text;
  }

  std::string path_;
};
