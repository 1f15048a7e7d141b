#include "platform/small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <span>

#include "platform/file.h"
#include "platform/posix/fd.h"
#include "platform/posix/final_target.h"
#include "platform/shared_file.h"

namespace platform {

using posix::Fd;

FileHandle OpenRegularForReading(const std::string& path, ReadResult& result) {
  result = ReadResult::kFailed;
  // O_NONBLOCK: a FIFO without a writer is never waited for.
  FileHandle f(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  struct stat st {};
  if (!f.Valid() || fstat(Fd(f.Get()), &st) != 0) return {};
  if (!S_ISREG(st.st_mode)) {
    result = ReadResult::kNotRegular;
    return {};
  }
  result = ReadResult::kRead;
  return f;
}

bool ReplaceSmallFile(const std::string& path, std::string_view content) {
  // A link in a folder others write may aim anywhere: there the link itself is replaced.
  const bool open_folder = FolderOpenToOthers(path);
  const std::string target = open_folder ? path : posix::FinalTarget(path);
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
