#pragma once
// Puts a fresh TLog of its own in place of the global Log for one test and
// hands back its lines without the time stamp ("[D] Порт открыт").

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "log/log.h"
#include "platform/exe_path.h"

class LogCapture {
 public:
  // The file stays beside the test binary, for a look after a failure.
  explicit LogCapture(const std::string& name)
      : path_(platform::ExecutableDir() + name + ".capture.log") {
    std::remove(path_.c_str());
    saved_ = Log;
    log_ = std::make_unique<TLog>(path_);
    log_->SetLevel(llDebug);
    Log = log_.get();
  }
  ~LogCapture() { Finish(); }

  // Ends the log (every queued line written) and reads it.
  std::vector<std::string> Lines() {
    Finish();
    std::vector<std::string> lines;
    std::ifstream in(path_, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const size_t stamp = line.find(": ");  // after "dd.mm.yyyy hh:nn:ss"
      if (stamp == 19) line.erase(0, 21);
      // The level change of the constructor is not the link's.
      if (line.starts_with("[D] Установлен уровень лога")) continue;
      lines.push_back(line);
    }
    return lines;
  }

 private:
  void Finish() {
    if (!log_) return;
    Log = saved_;
    log_.reset();
  }

  std::string path_;
  TLog* saved_ = nullptr;
  std::unique_ptr<TLog> log_;
};
