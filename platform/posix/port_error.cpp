#include "platform/port_error.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

namespace platform {

PortFailure PortFailureOf(int os_error) {
  switch (os_error) {
    case ENOENT:
    case ENODEV:
      return PortFailure::kNotFound;
    case EACCES:
    case EPERM:
      return PortFailure::kDenied;
    case EBUSY:
      return PortFailure::kBusy;
    case ENXIO:
      return PortFailure::kNoUart;
    default:
      return PortFailure::kOther;
  }
}

int NoUartError() {
  return ENXIO;
}

bool PortGone(int os_error) {
  // A hang-up is reported as EIO; a removed USB device as ENODEV.
  return os_error == EIO || os_error == ENODEV;
}

std::optional<DeviceAccess> DeviceAccessOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  DeviceAccess access;
  access.mode = st.st_mode & 0777;
  // The reentrant forms: a monitor's thread may ask while the window's does.
  std::vector<char> buffer(16384);
  passwd user{};
  passwd* found_user = nullptr;
  ::getpwuid_r(st.st_uid, &user, buffer.data(), buffer.size(), &found_user);
  access.owner = found_user ? found_user->pw_name : std::to_string(st.st_uid);
  group grp{};
  group* found_group = nullptr;
  ::getgrgid_r(st.st_gid, &grp, buffer.data(), buffer.size(), &found_group);
  access.group = found_group ? found_group->gr_name : std::to_string(st.st_gid);
  return access;
}

}  // namespace platform
