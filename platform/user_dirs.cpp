/*
 * Picks the log folder: the executable's own folder when a probe file can be made there, else the
 * user's state folder.
 */
#include "platform/user_dirs.h"

#include "platform/exe_path.h"

namespace platform {

std::string LogDir() {
  const std::string beside = ExecutableDir();
  if (!beside.empty() && DirWritable(beside)) return beside;
  const std::string user = UserStateDir();
  return !user.empty() && DirWritable(user) ? user : std::string();
}

}  // namespace platform
