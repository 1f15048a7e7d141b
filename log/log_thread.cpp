#include "log/log_thread.h"

#include <chrono>

#include "log/failure.h"
#include "log/log.h"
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

const char kLineBreak[] = "\r\n";

}  // namespace

TLogThread::TLogThread(TLog* owner) : Owner(owner) {
  if (!DataEvent.Valid() || !StopEvent.Valid()) RaiseLastLogError();
  thread_ = std::thread([this] { Execute(); });
}

TLogThread::~TLogThread() {
  Stop();
  if (thread_.joinable()) thread_.join();
}

void TLogThread::Add(std::string line, bool flush) {
  if (ended_.load(std::memory_order_relaxed)) {
    // Nobody will write these; keep a bounded number so a dead writer can't eat the memory.
    if (!Queue.AddCapped(std::move(line), flush, kQueueCapAfterEnd)) dropped_.fetch_add(1);
    return;
  }
  Queue.Add(std::move(line), flush);
  DataEvent.Set();
}

void TLogThread::Stop() {
  StopEvent.Set();
  platform::SleepMs(0);
}

void TLogThread::OpenFile() {
  if (!Owner) return;
  const std::string& path = Owner->GetFileName();
  bool not_regular = false;
  // Never a FIFO or a device: opening one could wait for ever, writing one could too.
  FileHandle = platform::OpenRegularForAppend(path, not_regular);
  if (FileHandle.Valid()) return;
  const std::string reason =
      not_regular ? "Не является обычным файлом" : platform::ErrorText(platform::LastError());
  throw Exception(reason + " (файл: " + path + ")", FailureKind::kFile);
}

bool TLogThread::LockCurrentFile() {
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  for (;;) {
    if (platform::TryLockFile(FileHandle.Get(), platform::LockKind::kShared)) {
      if (platform::IsFileAtPath(FileHandle.Get(), Owner->GetFileName())) return true;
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
  WriteFatalLog(Owner->GetFileName(),
                platform::ErrorText(error) + " (файл: " + Owner->GetFileName() + ")");
}

void TLogThread::CutBack(uint64_t fragment) {
  const int64_t size = platform::FileSize(FileHandle.Get());
  if (size >= static_cast<int64_t>(fragment) &&
      platform::TruncateFile(FileHandle.Get(), size - static_cast<int64_t>(fragment)))
    return;
  mid_line_ = true;
}

void TLogThread::WriteLines(std::span<const std::string_view> lines, bool sync) {
  if (lines.empty()) return;
  const bool locked = LockCurrentFile();
  std::span<const std::string_view> out = lines;
  const size_t line_break = mid_line_ ? 1 : 0;
  if (mid_line_) {
    with_break_.assign(1, kLineBreak);
    with_break_.insert(with_break_.end(), lines.begin(), lines.end());
    out = with_break_;
  }
  uint64_t written = 0;
  const bool ok = platform::WriteAllCounted(FileHandle.Get(), out, written);
  if (ok) {
    mid_line_ = false;
  } else {
    const int error = platform::LastError();
    // Whole pieces that landed stay; a piece that landed in part is taken back.
    size_t whole = 0;
    while (whole < out.size() && written >= out[whole].size()) written -= out[whole++].size();
    if (whole > 0) mid_line_ = false;
    if (written > 0) CutBack(written);
    lost_.fetch_add(lines.size() - (whole > line_break ? whole - line_break : 0));
    NoteFailure(error);
  }
  if (locked) platform::UnlockFile(FileHandle.Get());
  if (ok && sync && !platform::SyncData(FileHandle.Get())) NoteFailure(platform::LastError());
}

void TLogThread::Drain() {
  Queue.TakeAll(batch_);
  pieces_.clear();
  for (const TLogEntry& e : batch_) {
    pieces_.push_back(e.line);
    if (e.flush) {
      // A flagged line is on disk before the next one is written.
      WriteLines(pieces_, true);
      pieces_.clear();
    }
  }
  WriteLines(pieces_, false);
  pieces_.clear();
  batch_.clear();
}

void TLogThread::Execute() {
  if (!Owner) {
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
    }
    Drain();
    FileHandle.Close();
  } catch (const Exception& e) {
    FileHandle.Close();
    failed_.store(true);
    WriteFatalLog(Owner->GetFileName(), e.Message());
  } catch (const std::exception& e) {
    FileHandle.Close();
    failed_.store(true);
    WriteFatalLog(Owner->GetFileName(), e.what());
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
    for (const std::string& folder : {dir, platform::ExecutableDir()}) {
      bool not_regular = false;
      const platform::FileHandle file =
          platform::OpenRegularForAppend(folder + "fatal.log", not_regular);
      if (file.Valid() && platform::WriteAll(file.Get(), piece)) break;
      if (not_regular) break;
    }
  } catch (...) {
  }
}
