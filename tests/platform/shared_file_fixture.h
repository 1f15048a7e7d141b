#pragma once
// A file of the test's own in a fresh folder, opened the way the log is.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/shared_file.h"
#include "tests/support/test_folder.h"

class SharedFileTest : public TestFolder {
 protected:
  void SetUp() override {
    TestFolder::SetUp();
    path_ = (dir_ / "shared.log").string();
  }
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
