#pragma once
// The log front end: leveled, time-stamped lines with repeat collapsing, handed
// to a background writer. Any thread may write; no caller waits for the disk.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "log/log_level.h"
#include "log/thread_names.h"
#include "platform/clock.h"

class TLogThread;

class TLog {
 public:
  // Starts the writer for file_name at once.
  explicit TLog(std::string file_name);
  // Writes a pending repeat line, then stops the writer after every queued line is written.
  virtual ~TLog();
  TLog(const TLog&) = delete;
  TLog& operator=(const TLog&) = delete;

  void Write(std::string_view text, TLogLevel level);
  void SetLevel(TLogLevel new_level);

  TLogLevel GetLevel() const { return Level.load(std::memory_order_relaxed); }
  const std::string& GetFileName() const { return FileName; }
  TLogThreadListL& GetThreadNames() { return ThreadNames; }

  // Rotation limits, handed to the writer; 0 switches rotation off. Safe to
  // change while the writer runs.
  void SetRotation(uint64_t max_file_size, int32_t max_archives);

  // Lines dropped because the writer had ended and its queue was full.
  uint64_t DroppedLines() const;
  // True once the writer has stopped (after a failure it stops early).
  bool WriterEnded() const;
  // Lines that did not land whole in the file (a full disk, an I/O error).
  uint64_t LostLines() const;
  // True once a write or sync failed or the writer could not open its file; the
  // reason is in "fatal.log". Front ends may turn it into their exit status.
  bool WriteFailed() const;

 private:
  void EmitLine(std::string_view text, std::string_view name, TLogLevel level,
                platform::Seconds time, int32_t count);
  void WritePendingRepeat();

  const std::string FileName;
  std::atomic<TLogLevel> Level{llError};
  std::mutex Lock;
  std::string LastText;
  std::string LastThreadName;
  TLogLevel LastLevel = llNone;
  platform::Seconds LastTime = 0;
  int32_t RepeatCount = 0;
  TLogThreadListL ThreadNames;
  // Formatted time of the last second seen, so most lines skip localtime.
  platform::Seconds cached_second_ = -1;
  char cached_time_[19] = {};
  std::string line_;  // the line being built, under Lock
  // Last member: started after everything it reads, stopped first.
  std::unique_ptr<TLogThread> Writer;
};

// The one log of the process: created before main() runs, named like the
// executable with the extension ".log" in platform::LogDir() (beside the
// executable where it can write there), destroyed after everything that logs.
extern TLog* Log;

// True when no folder could be written for the log: the run is not logged.
bool LogFolderMissing();
