/*
 * Implements the file operations on POSIX descriptors: every open adds O_CLOEXEC, and reads and
 * writes retry on EINTR. WriteAll gathers the pieces into writev batches and tracks how far a
 * short write got. SyncData counts its successes in a process-wide atomic. ListDir filters names
 * by prefix and suffix and settles the directory flag with fstatat when readdir cannot tell.
 */
#include "platform/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/posix/fd.h"
#include "platform/shared_file.h"

namespace platform {

using posix::Fd;

void FileHandle::Close() {
  if (Valid()) {
    // errno is kept so that closing from a destructor or an error path does not overwrite the
    // error a caller is about to read.
    const int saved = errno;
    close(Fd(handle_));
    errno = saved;
    handle_ = kInvalidHandle;
  }
}

FileHandle OpenForAppend(const std::string& path) {
  return FileHandle(open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
}

FileHandle OpenForReading(const std::string& path) {
  return FileHandle(open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

FileHandle OpenForWriting(const std::string& path) {
  return FileHandle(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
}

int64_t ReadSome(NativeHandle file, void* data, size_t size) {
  for (;;) {
    const ssize_t n = read(Fd(file), data, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

bool WriteAll(NativeHandle file, std::span<const std::string_view> pieces) {
  uint64_t written = 0;
  return WriteAllCounted(file, pieces, written);
}

bool WriteAllCounted(NativeHandle file, std::span<const std::string_view> pieces,
                     uint64_t& written) {
  written = 0;
  // A call passes at most 1024 vectors, fewer where IOV_MAX is smaller; longer lists go out over
  // several writev calls.
  constexpr size_t kMaxIov = IOV_MAX < 1024 ? IOV_MAX : 1024;
  iovec iov[kMaxIov];
  size_t next = 0;    // first piece not yet handed to the kernel
  size_t offset = 0;  // bytes of pieces[next] already written
  while (next < pieces.size()) {
    size_t count = 0;
    for (size_t i = next; i < pieces.size() && count < kMaxIov; ++i) {
      const size_t skip = i == next ? offset : 0;
      // Empty pieces, and a piece already fully written, add no vector. When every remaining piece
      // is empty, count stays 0 and the write ends with success.
      if (pieces[i].size() == skip) continue;
      iov[count++] = {const_cast<char*>(pieces[i].data()) + skip, pieces[i].size() - skip};
    }
    if (count == 0) return true;
    ssize_t n = writev(Fd(file), iov, static_cast<int>(count));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    size_t done = static_cast<size_t>(n);
    written += done;
    // Example: pieces of 3 and 5 bytes and n = 4. The first piece is done, leaving done = 1,
    // offset becomes 1 in the second piece, and the next round starts at its second byte.
    while (next < pieces.size()) {
      const size_t left = pieces[next].size() - offset;
      if (done < left) {
        offset += done;
        break;
      }
      done -= left;
      ++next;
      offset = 0;
    }
  }
  return true;
}

bool WriteAt(NativeHandle file, const void* data, size_t size, int64_t offset) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = pwrite(Fd(file), p, size, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // offset advances too, because pwrite leaves the file position alone and the next chunk must
    // land after the last one.
    p += n;
    size -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

namespace {
std::atomic<uint64_t> sync_count{0};
}

bool SyncData(NativeHandle file) {
  if (fdatasync(Fd(file)) != 0) return false;
  // Relaxed ordering is enough here: the count orders no other memory and is only read for
  // reporting.
  sync_count.fetch_add(1, std::memory_order_relaxed);
  return true;
}

uint64_t SyncDataCount() {
  return sync_count.load(std::memory_order_relaxed);
}

int64_t FileSize(NativeHandle file) {
  struct stat st {};
  if (fstat(Fd(file), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

bool CLibraryPath(const std::string& path, std::string& out) {
  out = path;
  return true;
}

bool RemoveFile(const std::string& path) {
  return unlink(path.c_str()) == 0;
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
  // With RENAME_NOREPLACE the kernel checks for an existing target and renames in one step,
  // failing with EEXIST.
  return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

bool RenameReplace(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0;
}

bool ListDir(const std::string& dir, const std::string& prefix, const std::string& suffix,
             std::vector<DirEntry>& out) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    // A name shorter than prefix plus suffix is skipped, so the two cannot overlap and the suffix
    // compare never starts before the string. Example: "ab" with prefix "ab" and suffix "b" is
    // skipped.
    if (name.size() < prefix.size() + suffix.size()) continue;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
    bool is_dir = e->d_type == DT_DIR;
    // fstatat follows links, so a link to a folder counts as a directory and a dangling link does
    // not.
    if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      struct stat st {};
      is_dir = fstatat(dirfd(d), e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    out.push_back({std::move(name), is_dir});
  }
  closedir(d);
  return true;
}

}  // namespace platform
