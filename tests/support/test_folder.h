#pragma once
// A fresh folder of the running test's own, beside the test binary: ctest runs
// the tests side by side, and the same test of another build never meets it
// there. Copies of our programs run from it keep their log and settings apart.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/exe_path.h"

// "Suite.Case" of the running test, fit for a file name ('/' of a
// parameterised test written as '_').
inline std::string TestName() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  std::replace(name.begin(), name.end(), '/', '_');
  return name;
}

// dir emptied, or made.
inline std::filesystem::path FreshFolder(const std::filesystem::path& dir) {
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// The folder named after the running test with tag appended.
inline std::filesystem::path FreshTestFolder(const std::string& tag = "") {
  return FreshFolder(std::filesystem::path(platform::ExecutableDir()) / (TestName() + tag));
}

// dir_ made fresh before each test and removed after it.
class TestFolder : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = FreshTestFolder(); }
  // A file a program of the test still holds open on Windows stays; the next run empties it.
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::filesystem::path dir_;
};
