#include "platform/small_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <span>

#include "platform/file.h"
#include "platform/posix/fd.h"
#include "platform/shared_file.h"

namespace platform {

using posix::Fd;

namespace {

// The file a chain of links ends at; path itself when it is no link. A link
// to a file that does not exist yet ends at that name.
std::string FinalTarget(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    char buf[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
    if (n < 0) return path;
    std::string target(buf, static_cast<size_t>(n));
    if (target.empty() || target[0] != '/') {
      const size_t slash = path.rfind('/');
      if (slash != std::string::npos) target = path.substr(0, slash + 1) + target;
    }
    path = std::move(target);
  }
  return path;
}

}  // namespace

ReadResult ReadSmallFile(const std::string& path, size_t max_size, std::string& out) {
  out.clear();
  // O_NONBLOCK: a FIFO without a writer is never waited for.
  FileHandle f(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!f.Valid()) return ReadResult::kFailed;
  struct stat st {};
  if (fstat(Fd(f.Get()), &st) != 0) return ReadResult::kFailed;
  if (!S_ISREG(st.st_mode)) return ReadResult::kNotRegular;
  if (static_cast<uint64_t>(st.st_size) > max_size) return ReadResult::kTooBig;
  // The size may change while it is read: the cap holds all the same.
  char buf[65536];
  for (;;) {
    const ssize_t n = read(Fd(f.Get()), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      out.clear();
      return ReadResult::kFailed;
    }
    if (n == 0) return ReadResult::kRead;
    if (out.size() + static_cast<size_t>(n) > max_size) {
      out.clear();
      return ReadResult::kTooBig;
    }
    out.append(buf, static_cast<size_t>(n));
  }
}

bool ReplaceSmallFile(const std::string& path, std::string_view content) {
  // A link in a folder others write may aim anywhere: there the link itself is replaced.
  const bool open_folder = FolderOpenToOthers(path);
  const std::string target = open_folder ? path : FinalTarget(path);
  struct stat found {};
  const bool exists = (open_folder ? lstat(target.c_str(), &found) == 0 && S_ISREG(found.st_mode)
                                   : stat(target.c_str(), &found) == 0);
  // A name of this process beside the target, so the rename stays on its file
  // system; the umask gives a new file its usual permissions.
  const std::string temp = target + "." + std::to_string(getpid()) + ".tmp";
  unlink(temp.c_str());  // left by an earlier process of the same number
  FileHandle out(open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
  if (!out.Valid()) return false;
  const auto fail = [&] {
    const int saved = errno;
    out.Close();
    unlink(temp.c_str());
    errno = saved;
    return false;
  };
  if (exists) {
    // The owner first: changing it may clear the set-id bits the mode then restores.
    // Only root may give a file away; anyone else keeps at least the group if allowed.
    if (fchown(Fd(out.Get()), found.st_uid, found.st_gid) != 0)
      (void)!fchown(Fd(out.Get()), static_cast<uid_t>(-1), found.st_gid);
    if (fchmod(Fd(out.Get()), found.st_mode & 07777) != 0) return fail();
  }
  const std::string_view piece[] = {content};
  if (!WriteAll(out.Get(), piece) || !SyncData(out.Get())) return fail();
  out.Close();
  if (rename(temp.c_str(), target.c_str()) != 0) {
    const int saved = errno;
    unlink(temp.c_str());
    errno = saved;
    return false;
  }
  return true;
}

}  // namespace platform
