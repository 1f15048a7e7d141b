#pragma once
// A settings file of the test's own in a fresh folder.

#include <string>

#include "tests/support/file_text.h"
#include "tests/support/test_folder.h"

class IniFileTest : public TestFolder {
 protected:
  void SetUp() override {
    TestFolder::SetUp();
    path_ = (dir_ / "krt-n56-setup.ini").string();
  }

  void Put(const std::string& content) const { WriteText(path_, content); }
  std::string Get() const { return FileText(path_); }

  std::string path_;
};
