/*
 * Maps port numbers and names to device paths: port 1 gives /dev/ttyS0, and a leading slash marks
 * a full path.
 */
#include "platform/device_path.h"

namespace platform {

std::string DefaultDevicePath(int n) {
  return "/dev/ttyS" + std::to_string(n - 1);
}

bool IsDevicePath(const std::string& name) {
  return !name.empty() && name[0] == '/';
}

std::string DevicePathOfName(const std::string& name) {
  return "/dev/" + name;
}

}  // namespace platform
