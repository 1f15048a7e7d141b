#pragma once
// Runs a program of ours as a child for a test: its output captured, signals
// sent to it, and a generous guard that kills it if it hangs.

#include <cstdint>
#include <string>
#include <vector>

struct ChildResult {
  int exit_code = -1;  // -1 when it ended by a signal
  int signal = 0;
  std::string out;
  std::string err;
};

class ChildProcess {
 public:
  // Its stdout a pipe as usual, or one whose reading end is already closed
  // (as after "| head -1" has ended): every write to it fails.
  enum class Output { kCaptured, kNobodyReads };
  explicit ChildProcess(const std::vector<std::string>& argv, Output output = Output::kCaptured);
  // Kills the child if it still runs.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The next line of its output, without the line break; empty at its end or
  // when the guard expires.
  std::string ReadLine(int guard_ms = 30000);
  void Signal(int signal);
  // Collects the rest of its output and its status; kills it after guard_ms.
  ChildResult Wait(int guard_ms = 60000);

 private:
  bool Pump(int timeout_ms);  // false when both pipes are at their end

  int64_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string out_buf_;
  std::string err_buf_;
  size_t out_taken_ = 0;  // bytes handed out by ReadLine
};

// Sends signal to the process pid that someone else started; false when it cannot.
bool SendSignal(int64_t pid, int signal);

ChildResult RunChild(const std::vector<std::string>& argv, int guard_ms = 60000,
                     ChildProcess::Output output = ChildProcess::Output::kCaptured);
