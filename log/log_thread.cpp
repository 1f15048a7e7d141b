#include "log/log_thread.h"

#include <chrono>
#include <cstdio>
#include <span>

#include "log/failure.h"
#include "log/log_escape.h"
#include "platform/clock.h"
#include "platform/exe_path.h"
#include "platform/os_error.h"
#include "platform/shared_file.h"

namespace {

// How long a writer waits for another process to finish packing the log before
// it writes without the lock: longer than packing any sane log takes, short
// enough that stopping never waits without end.
constexpr auto kLockWait = std::chrono::seconds(60);
constexpr int kLockRetryMs = 2;
constexpr int kGatherMs = 1;

const char kLineBreak[] = "\r\n";

}  // namespace

TLogThread::TLogThread(std::string file_name) : TLogThread(std::move(file_name), true) {}

TLogThread::TLogThread() : TLogThread(std::string(), false) {}

TLogThread::TLogThread(std::string file_name, bool has_file)
    : FileName(std::move(file_name)), has_file_(has_file) {
  if (!DataEvent.Valid() || !StopEvent.Valid()) RaiseLastLogError();
  thread_ = std::thread([this] { Execute(); });
}

TLogThread::~TLogThread() {
  Stop();
  if (thread_.joinable()) thread_.join();
}

void TLogThread::Add(std::string_view line, bool flush) {
  if (ended_.load(std::memory_order_relaxed)) {
    // Nobody will write these; keep a bounded number so a dead writer can't eat the memory.
    if (!Queue.AddCapped(line, flush, kQueueCapAfterEnd)) dropped_.fetch_add(1);
    return;
  }
  Queue.Add(line, flush);
  DataEvent.Set();
}

void TLogThread::Stop() {
  StopEvent.Set();
  platform::SleepMs(0);
}

void TLogThread::SetRotation(uint64_t max_file_size, int32_t max_archives) {
  MaxFileSize.store(max_file_size, std::memory_order_relaxed);
  MaxArchives.store(max_archives, std::memory_order_relaxed);
}

void TLogThread::OpenFile() {
  const std::string& path = FileName;
  platform::OpenRefusal refusal = platform::OpenRefusal::kNone;
  // Never a FIFO or a device: opening one could wait for ever, writing one could too.
  FileHandle = platform::OpenRegularForAppend(path, refusal);
  if (FileHandle.Valid()) return;
  const std::string reason = refusal != platform::OpenRefusal::kNone
                                 ? platform::RefusalText(refusal)
                                 : platform::ErrorText(platform::LastError());
  throw Exception(reason + " (файл: " + path + ")", FailureKind::kFile);
}

bool TLogThread::LockCurrentFile() {
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  for (;;) {
    if (platform::TryLockFile(FileHandle.Get(), platform::LockKind::kShared)) {
      if (platform::IsFileAtPath(FileHandle.Get(), FileName)) return true;
      // Another writer packed and deleted this file: its lines go to the new log.
      platform::UnlockFile(FileHandle.Get());
      FileHandle.Close();
      OpenFile();
      continue;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    platform::SleepMs(kLockRetryMs);
  }
}

void TLogThread::NoteFailure(int error) {
  failed_.store(true);
  if (failure_noted_) return;
  failure_noted_ = true;
  WriteFatalLog(FileName, platform::ErrorText(error) + " (файл: " + FileName + ")");
}

void TLogThread::CutBack(uint64_t fragment) {
  const int64_t size = platform::FileSize(FileHandle.Get());
  if (size >= static_cast<int64_t>(fragment) &&
      platform::TruncateFile(FileHandle.Get(), size - static_cast<int64_t>(fragment)))
    return;
  mid_line_ = true;
}

void TLogThread::WriteLines(size_t first, size_t last, bool sync) {
  if (first == last) return;
  const bool locked = LockCurrentFile();
  const bool line_break = mid_line_;
  const std::string_view pieces[] = {kLineBreak, batch_.Run(first, last)};
  const std::span<const std::string_view> out =
      line_break ? std::span(pieces) : std::span(pieces).subspan(1);
  uint64_t written = 0;
  const bool ok = platform::WriteAllCounted(FileHandle.Get(), out, written);
  if (ok) {
    mid_line_ = false;
  } else {
    const int error = platform::LastError();
    // Whole lines that landed stay; a line that landed in part is taken back.
    size_t landed = first;
    uint64_t fragment = written;
    const uint64_t break_size = line_break ? pieces[0].size() : 0;
    if (written >= break_size) {
      fragment = written - break_size;
      const size_t base = first == 0 ? 0 : batch_.End(first - 1);
      while (landed < last && batch_.End(landed) - base <= fragment) ++landed;
      if (landed > first) fragment -= batch_.End(landed - 1) - base;
      if (line_break || landed > first) mid_line_ = false;
    }
    if (fragment > 0) CutBack(fragment);
    lost_.fetch_add(last - landed);
    NoteFailure(error);
  }
  if (locked) platform::UnlockFile(FileHandle.Get());
  if (ok && sync && !platform::SyncData(FileHandle.Get())) NoteFailure(platform::LastError());
}

void TLogThread::Drain() {
  Queue.TakeAll(batch_);
  size_t first = 0;
  for (size_t i = 0; i < batch_.Count(); ++i) {
    if (batch_.Flush(i)) {
      // A flagged line is on disk before the next one is written.
      WriteLines(first, i + 1, true);
      first = i + 1;
    }
  }
  WriteLines(first, batch_.Count(), false);
  batch_.Clear();
}

void TLogThread::Execute() {
  if (!has_file_) {
    ended_.store(true);
    return;
  }
  try {
    OpenFile();
    for (;;) {
      // Data comes first, so every line queued before Stop() is served.
      if (platform::WaitAny({&DataEvent, &StopEvent}, platform::kInfinite) != 0) break;
      Drain();
      RotateIfDue();
      // Lines that keep coming are gathered for a moment and written together:
      // a wake-up and a locked write per line would cost the callers more than
      // the lines. Stopping never waits for it.
      platform::WaitAny({&StopEvent}, kGatherMs);
    }
    Drain();
    FileHandle.Close();
  } catch (const Exception& e) {
    FileHandle.Close();
    failed_.store(true);
    WriteFatalLog(FileName, e.Message());
  } catch (const std::exception& e) {
    FileHandle.Close();
    failed_.store(true);
    WriteFatalLog(FileName, e.what());
  }
  ended_.store(true);
}

void WriteFatalLog(const std::string& log_file, const std::string& message) {
  try {
    std::string line = platform::FormatLocalTime(platform::Now());
    line += ": ";
    AppendEscaped(line, message);
    line += "\r\n";
    const std::string dir =
        log_file.substr(0, log_file.size() - platform::FileNameOf(log_file).size());
    const std::string_view piece[] = {line};
    // Beside the log; where that folder is gone, beside the executable. Never a
    // FIFO or a device: opening one must not hold the writer up.
    std::string failure;
    for (const std::string& folder : {dir, platform::ExecutableDir()}) {
      const std::string path = folder + "fatal.log";
      platform::OpenRefusal refusal = platform::OpenRefusal::kNone;
      const platform::FileHandle file = platform::OpenRegularForAppend(path, refusal);
      if (file.Valid() && platform::WriteAll(file.Get(), piece)) return;
      failure =
          path + ": " +
          (refusal != platform::OpenRefusal::kNone ? platform::RefusalText(refusal)
                                                   : platform::ErrorText(platform::LastError()));
      // A link planted in a shared folder is no reason to write elsewhere.
      if (refusal != platform::OpenRefusal::kNone) break;
    }
    // The last place left: the failure must not go unsaid.
    const std::string said =
        "Не записан " + failure + "\nСбой лога: " + line.substr(0, line.size() - 2) + "\n";
    std::fputs(said.c_str(), stderr);
    std::fflush(stderr);
  } catch (...) {
  }
}
