#include "log/log.h"
#include "log/log_thread.h"
#include "log/rotate_archive.h"
#include "platform/exe_path.h"

bool TLogThread::NeedRotate() {
  if (!Owner || Owner->GetMaxFileSize() == 0 || Owner->GetMaxArchives() <= 0) return false;
  const int64_t size = platform::FileSize(FileHandle.Get());
  return size >= 0 && static_cast<uint64_t>(size) >= Owner->GetMaxFileSize();
}

bool TLogThread::Rotate() {
  if (!Owner) return false;
  try {
    // Archives go beside the executable, named after it, wherever the log is.
    const std::string exe = platform::ExecutablePath();
    if (exe.empty()) return false;
    return RotateLogFile(Owner->GetFileName(), platform::ChangeExtension(exe, ""),
                         Owner->GetMaxArchives());
  } catch (...) {
    // Out of memory while building names: the log stays and is tried again later.
    return false;
  }
}
