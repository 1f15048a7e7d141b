#pragma once
// A log of the test's own in a fresh folder, read back once it is destroyed.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "log/log.h"
#include "platform/exe_path.h"
#include "tests/support/file_text.h"
#include "tests/support/test_folder.h"

class LogFolder : public TestFolder {
 protected:
  void SetUp() override {
    TestFolder::SetUp();
    path_ = (dir_ / "tool.log").string();
  }

  // The lines of the file with their CR LF, the time stamp and its ": " cut off.
  static std::vector<std::string> Bodies(const std::string& content) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < content.size()) {
      size_t end = content.find("\r\n", start);
      if (end == std::string::npos) end = content.size();
      std::string line = content.substr(start, end - start);
      out.push_back(line.size() >= 21 ? line.substr(21) : line);
      start = end + 2;
    }
    return out;
  }

  std::string path_;
};

// With "fatal.log" beside the test binary removed before and after.
class FatalLog : public LogFolder {
 protected:
  void SetUp() override {
    LogFolder::SetUp();
    fatal_ = platform::ExecutableDir() + "fatal.log";
    std::filesystem::remove(fatal_);
  }
  void TearDown() override {
    std::filesystem::remove(fatal_);
    LogFolder::TearDown();
  }
  static void WaitEnded(TLog& log) {
    for (int i = 0; i < 10000 && !log.WriterEnded(); ++i) std::this_thread::yield();
    while (!log.WriterEnded()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::string fatal_;
};

// Points the global Log at a log of the test's own for the scope.
class ScopedGlobalLog {
 public:
  explicit ScopedGlobalLog(const std::string& path) : saved_(Log) {
    log_.emplace(path);
    Log = &*log_;
  }
  ~ScopedGlobalLog() { Finish(); }
  TLog& log() { return *log_; }
  // Destroys the log (every line written) and restores the global one.
  void Finish() {
    if (!log_) return;
    Log = saved_;
    log_.reset();
  }

 private:
  TLog* saved_;
  std::optional<TLog> log_;
};
