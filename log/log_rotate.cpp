#include <chrono>

#include "log/log.h"
#include "log/log_thread.h"
#include "log/rotate_archive.h"
#include "platform/exe_path.h"
#include "platform/shared_file.h"

namespace {

// After a failed rotation the log is packed again only this much later, so a
// full disk does not keep the writer compressing after every line.
constexpr auto kRetryDelay = std::chrono::seconds(60);
// Per writer: each writer runs on a thread of its own.
thread_local std::chrono::steady_clock::time_point retry_after{};

}  // namespace

bool TLogThread::NeedRotate() {
  if (!Owner || Owner->GetMaxFileSize() == 0 || Owner->GetMaxArchives() <= 0) return false;
  const int64_t size = platform::FileSize(FileHandle.Get());
  if (size < 0 || static_cast<uint64_t>(size) < Owner->GetMaxFileSize()) return false;
  return retry_after == std::chrono::steady_clock::time_point{} ||
         std::chrono::steady_clock::now() >= retry_after;
}

void TLogThread::RotateIfDue() {
  if (!NeedRotate()) return;
  // Exclusive: no writer of this log, in this process or another, appends while
  // it is packed and deleted. Busy: someone writes or rotates; try after the next drain.
  if (!platform::TryLockFile(FileHandle.Get(), platform::LockKind::kExclusive)) return;
  // Rotated away by another writer already: the next write moves to the new log.
  if (!platform::IsFileAtPath(FileHandle.Get(), Owner->GetFileName()) || !Rotate()) {
    platform::UnlockFile(FileHandle.Get());
    return;
  }
  // The name goes while the lock is held: whoever locks the file after this finds
  // it replaced and reopens.
  platform::RemoveOpenFile(Owner->GetFileName(), FileHandle);
  OpenFile();
}

bool TLogThread::Rotate() {
  if (!Owner) return false;
  bool done = false;
  try {
    // Archives go beside the log, named after it (and so after the executable).
    const std::string& log = Owner->GetFileName();
    done = !log.empty() &&
           RotateLogFile(log, platform::ChangeExtension(log, ""), Owner->GetMaxArchives());
  } catch (...) {
    // Out of memory while building names: the log stays and is tried again later.
  }
  retry_after = done ? std::chrono::steady_clock::time_point{}
                     : std::chrono::steady_clock::now() + kRetryDelay;
  return done;
}
