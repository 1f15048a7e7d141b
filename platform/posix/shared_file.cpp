#include "platform/shared_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/fd.h"

namespace platform {

using posix::Fd;

FileHandle OpenRegularForAppend(const std::string& path, bool& not_regular) {
  not_regular = false;
  // O_NONBLOCK: a FIFO without a reader fails at once instead of waiting for one.
  FileHandle file(
      open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644));
  struct stat st {};
  if (!file.Valid()) {
    const int error = errno;
    not_regular = stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    errno = error;
    return file;
  }
  if (fstat(Fd(file.Get()), &st) != 0) return {};
  if (!S_ISREG(st.st_mode)) {
    not_regular = true;
    return {};
  }
  const int flags = fcntl(Fd(file.Get()), F_GETFL);
  if (flags != -1) fcntl(Fd(file.Get()), F_SETFL, flags & ~O_NONBLOCK);
  return file;
}

bool TruncateFile(NativeHandle file, int64_t size) {
  int result;
  do {
    result = ftruncate(Fd(file), static_cast<off_t>(size));
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

bool IsFileAtPath(NativeHandle file, const std::string& path) {
  struct stat open_file {
  }, named{};
  if (fstat(Fd(file), &open_file) != 0 || stat(path.c_str(), &named) != 0) return false;
  return open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

bool RemoveOpenFile(const std::string& path, FileHandle& file) {
  const bool removed = unlink(path.c_str()) == 0;
  file.Close();
  return removed;
}

bool TryLockFile(NativeHandle file, LockKind kind) {
  const int operation = (kind == LockKind::kShared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  int result;
  do {
    result = flock(Fd(file), operation);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

void UnlockFile(NativeHandle file) {
  const int saved = errno;
  flock(Fd(file), LOCK_UN);
  errno = saved;
}

}  // namespace platform
