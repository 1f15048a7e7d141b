#pragma once
// The writer thread: the only code that touches the log file, "fatal.log" and
// the archives. It is given all it needs (the file, the rotation limits) and
// knows nothing of the front end that feeds it. Its own failures go to
// "fatal.log" and end the thread; Add() keeps working after that.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#include "log/log_queue.h"
#include "platform/event.h"
#include "platform/file.h"

class TLogThread {
 public:
  // Starts the thread at once, appending to file_name.
  explicit TLogThread(std::string file_name);
  // A writer without a file: the thread ends at once and opens nothing.
  TLogThread();
  // Stops the thread after every line queued so far is written.
  virtual ~TLogThread();
  TLogThread(const TLogThread&) = delete;
  TLogThread& operator=(const TLogThread&) = delete;

  // Queues a finished line; never waits for the file. flush: on disk before any later line.
  void Add(std::string_view line, bool flush);
  void Stop();
  // Rotation limits; 0 switches rotation off. Safe while the thread runs:
  // they hold from its next drain.
  void SetRotation(uint64_t max_file_size, int32_t max_archives);

  bool Ended() const { return ended_.load(); }
  uint64_t Dropped() const { return dropped_.load(); }
  // Lines that did not land whole in the file.
  uint64_t Lost() const { return lost_.load(); }
  // A write or sync failed, or the writer ended on a failure (see "fatal.log").
  bool Failed() const { return failed_.load(); }

  // Once the thread has ended its queue holds at most this many lines.
  static constexpr size_t kQueueCapAfterEnd = 65536;

 private:
  TLogThread(std::string file_name, bool has_file);
  void Execute();
  void OpenFile();
  void Drain();
  // Writes lines [first, last) of the batch to the file now at the log's path,
  // in one piece, under the shared lock.
  void WriteLines(size_t first, size_t last, bool sync);
  // Shared lock on the file now at the log's path; false when it stayed busy too long.
  bool LockCurrentFile();
  // Takes back the part of a line that landed, or starts the next write on a fresh line.
  void CutBack(uint64_t fragment);
  void NoteFailure(int error);
  bool NeedRotate();
  // Packs, deletes and restarts the log under the exclusive lock.
  void RotateIfDue();
  // Archives the log file; true only when the archive is complete on disk.
  bool Rotate();

  platform::Event DataEvent{platform::Event::Mode::kAutoReset};
  platform::Event StopEvent{platform::Event::Mode::kManualReset};
  platform::FileHandle FileHandle;
  TLogListL Queue;
  const std::string FileName;
  const bool has_file_;
  std::atomic<uint64_t> MaxFileSize{0};
  std::atomic<int32_t> MaxArchives{0};
  // After a failed rotation the log is packed again only from then on.
  std::chrono::steady_clock::time_point retry_after_{};
  TLogBatch batch_;
  bool mid_line_ = false;       // a torn line stayed in the file: start the next on a fresh line
  bool failure_noted_ = false;  // "fatal.log" has it; noted once per writer
  std::atomic<uint64_t> lost_{0};
  std::atomic<bool> failed_{false};
  std::atomic<bool> ended_{false};
  std::atomic<uint64_t> dropped_{0};
  std::thread thread_;  // last: started once everything above exists
};

// Appends "dd.mm.yyyy hh:nn:ss: message" and CR LF to "fatal.log" in the
// folder of log_file, else beside the executable, control characters escaped.
// Never fails outward: when "fatal.log" cannot be written (a link planted in
// a shared folder among the reasons), stderr says so, with the line.
void WriteFatalLog(const std::string& log_file, const std::string& message);
