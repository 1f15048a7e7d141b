#include <chrono>

#include "log/log_thread.h"
#include "log/rotate_archive.h"
#include "platform/exe_path.h"
#include "platform/shared_file.h"

namespace {

// After a failed rotation the log is packed again only this much later, so a
// full disk does not keep the writer compressing after every line.
constexpr auto kRetryDelay = std::chrono::seconds(60);

}  // namespace

bool TLogThread::NeedRotate() {
  const uint64_t max_file_size = MaxFileSize.load(std::memory_order_relaxed);
  if (max_file_size == 0 || MaxArchives.load(std::memory_order_relaxed) <= 0) return false;
  const int64_t size = platform::FileSize(FileHandle.Get());
  if (size < 0 || static_cast<uint64_t>(size) < max_file_size) return false;
  return retry_after_ == std::chrono::steady_clock::time_point{} ||
         std::chrono::steady_clock::now() >= retry_after_;
}

void TLogThread::RotateIfDue() {
  if (!NeedRotate()) return;
  // Exclusive: no writer of this log, in this process or another, appends while
  // it is packed and deleted. Busy: someone writes or rotates; try after the next drain.
  if (!platform::TryLockFile(FileHandle.Get(), platform::LockKind::kExclusive)) return;
  // Rotated away by another writer already: the next write moves to the new log.
  if (!platform::IsFileAtPath(FileHandle.Get(), FileName) || !Rotate()) {
    platform::UnlockFile(FileHandle.Get());
    return;
  }
  // The name goes while the lock is held: whoever locks the file after this finds
  // it replaced and reopens.
  platform::RemoveOpenFile(FileName, FileHandle);
  OpenFile();
}

bool TLogThread::Rotate() {
  bool done = false;
  try {
    // Archives go beside the log, named after it (and so after the executable).
    done = !FileName.empty() && RotateLogFile(FileName, platform::ChangeExtension(FileName, ""),
                                              MaxArchives.load(std::memory_order_relaxed));
  } catch (...) {
    // Out of memory while building names: the log stays and is tried again later.
  }
  retry_after_ = done ? std::chrono::steady_clock::time_point{}
                      : std::chrono::steady_clock::now() + kRetryDelay;
  return done;
}
