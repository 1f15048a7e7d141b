#include "log/log.h"
#include "log/log_thread.h"

bool TLogThread::NeedRotate() {
  if (!Owner || Owner->GetMaxFileSize() == 0 || Owner->GetMaxArchives() <= 0) return false;
  const int64_t size = platform::FileSize(FileHandle.Get());
  return size >= 0 && static_cast<uint64_t>(size) >= Owner->GetMaxFileSize();
}

bool TLogThread::Rotate() { return false; }
