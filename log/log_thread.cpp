#include "log/log_thread.h"

#include <string_view>

#include "log/failure.h"
#include "log/log.h"
#include "platform/clock.h"
#include "platform/exe_path.h"
#include "platform/os_error.h"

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
  FileHandle = platform::OpenForAppend(Owner->GetFileName());
  if (!FileHandle.Valid())
    throw Exception(platform::ErrorText(platform::LastError()) + " (файл: " + Owner->GetFileName() +
                    ")");
}

void TLogThread::Drain() {
  Queue.TakeAll(batch_);
  std::vector<std::string_view> pieces;
  pieces.reserve(batch_.size());
  for (const TLogEntry& e : batch_) {
    pieces.push_back(e.line);
    if (e.flush) {
      // A failed write or sync loses these lines; the writer goes on with the next.
      platform::WriteAll(FileHandle.Get(), pieces);
      platform::SyncData(FileHandle.Get());
      pieces.clear();
    }
  }
  platform::WriteAll(FileHandle.Get(), pieces);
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
      if (NeedRotate()) {
        FileHandle.Close();
        if (Rotate()) platform::RemoveFile(Owner->GetFileName());
        OpenFile();
      }
    }
    Drain();
    FileHandle.Close();
  } catch (const Exception& e) {
    FileHandle.Close();
    WriteFatalLog(Owner->GetFileName(), e.Message());
  } catch (const std::exception& e) {
    FileHandle.Close();
    WriteFatalLog(Owner->GetFileName(), e.what());
  }
  ended_.store(true);
}

void WriteFatalLog(const std::string& log_file, const std::string& message) {
  try {
    std::string line = platform::FormatLocalTime(platform::Now());
    line += ": ";
    line += message;
    line += "\r\n";
    const std::string dir =
        log_file.substr(0, log_file.size() - platform::FileNameOf(log_file).size());
    // Beside the log; where that folder is gone, beside the executable.
    if (!platform::AppendToFile(dir + "fatal.log", line))
      platform::AppendToFile(platform::ExecutableDir() + "fatal.log", line);
  } catch (...) {
  }
}
