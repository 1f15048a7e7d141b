#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/fd.h"
#include "platform/posix/final_target.h"

namespace platform {

using posix::Fd;

OpenRefusal OutputTarget(const std::string& path, std::string& target) {
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && FolderOpenToOthers(path))
    return OpenRefusal::kLinkInOpenFolder;
  target = posix::FinalTarget(path);
  if (lstat(target.c_str(), &st) != 0) return OpenRefusal::kNone;  // a new name
  return S_ISREG(st.st_mode) ? OpenRefusal::kNone : OpenRefusal::kNotRegular;
}

bool NameTaken() {
  return errno == EEXIST;
}

bool HandOverToCLibrary(FileHandle& file, const std::string& path, std::string& name) {
  // The descriptor's own name reaches the file even when path is swapped for a
  // link meanwhile; without /proc, path it is.
  const std::string own = "/proc/self/fd/" + std::to_string(Fd(file.Get()));
  struct stat open_file {
  }, named{};
  const bool same = fstat(Fd(file.Get()), &open_file) == 0 && stat(own.c_str(), &named) == 0 &&
                    open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
  name = same ? own : path;
  return true;
}

}  // namespace platform
