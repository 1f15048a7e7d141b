#include "platform/shared_file.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/fd.h"

namespace platform {

using posix::Fd;

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The user's own group of one (umask 002 systems give every folder group
// write): writing for it is writing for nobody else.
bool PrivateGroup(gid_t gid) {
  if (gid != getegid()) return false;
  group entry{};
  group* found = nullptr;
  char buffer[4096];
  // Reentrant: the log's writer and the journal may ask at once.
  if (getgrgid_r(gid, &entry, buffer, sizeof buffer, &found) != 0 || !found) return false;
  return !found->gr_mem || !found->gr_mem[0];
}

}  // namespace

bool FolderOpenToOthers(const std::string& path) {
  struct stat st {};
  if (stat(FolderOf(path).c_str(), &st) != 0) return false;
  // The administrator may write anywhere anyway; a folder of theirs shares nothing.
  const bool foreign_owner = st.st_uid != geteuid() && st.st_uid != 0;
  const bool group_writes = (st.st_mode & S_IWGRP) != 0 && !PrivateGroup(st.st_gid);
  return foreign_owner || group_writes || (st.st_mode & S_IWOTH) != 0;
}

FileHandle OpenRegularForAppend(const std::string& path, OpenRefusal& refusal, bool by_record) {
  refusal = OpenRefusal::kNone;
  const bool no_links = FolderOpenToOthers(path);
  // O_NONBLOCK: a FIFO without a reader fails at once instead of waiting for one.
  const int flags = (by_record ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY |
                    O_NONBLOCK | (no_links ? O_NOFOLLOW : 0);
  FileHandle file(open(path.c_str(), flags, 0644));
  struct stat st {};
  if (!file.Valid()) {
    const int error = errno;
    if (lstat(path.c_str(), &st) == 0) {
      if (no_links && S_ISLNK(st.st_mode))
        refusal = OpenRefusal::kLinkInOpenFolder;
      else if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        refusal = OpenRefusal::kNotRegular;
    }
    errno = error;
    return file;
  }
  if (fstat(Fd(file.Get()), &st) != 0) return {};
  if (!S_ISREG(st.st_mode)) {
    refusal = OpenRefusal::kNotRegular;
    return {};
  }
  const int now = fcntl(Fd(file.Get()), F_GETFL);
  if (now != -1) fcntl(Fd(file.Get()), F_SETFL, now & ~O_NONBLOCK);
  return file;
}

FileHandle CreateNewFileLike(const std::string& path, const std::string& model) {
  struct stat st {};
  const bool have_model = stat(model.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  // O_EXCL with O_CREAT fails on any name in use, a link included; O_NOFOLLOW
  // and O_NONBLOCK say the same to any system that would think otherwise.
  FileHandle file(open(path.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                       have_model ? 0600 : 0666));
  // Set after creation: the umask must not widen or narrow what the model has.
  if (file.Valid() && have_model && fchmod(Fd(file.Get()), st.st_mode & 0777) != 0) {
    const int error = errno;
    unlink(path.c_str());
    errno = error;
    return {};
  }
  return file;
}

bool ReadAt(NativeHandle file, void* data, size_t size, int64_t offset) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = pread(Fd(file), p, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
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
