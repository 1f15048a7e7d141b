#pragma once
// A copy of krt-n56-cli in the test's own folder, so that the log, settings
// file and journal beside it are the test's own. The test's target names the
// built program in KRT_CLI_PATH.

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/file_text.h"
#include "tests/support/test_folder.h"

class CliFolder : public TestFolder {
 protected:
  void SetUp() override {
    TestFolder::SetUp();
    cli_ = dir_ / "krt-n56-cli";
    std::filesystem::copy_file(KRT_CLI_PATH, cli_);
  }

  // The command line that runs the copy with args.
  std::vector<std::string> Cli(std::vector<std::string> args) const {
    args.insert(args.begin(), cli_.string());
    return args;
  }
  std::string CliLog() const { return FileText(dir_ / "krt-n56-cli.log"); }

  std::filesystem::path cli_;
};
