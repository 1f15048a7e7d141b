#include "platform/device_path.h"

namespace platform {

std::string DefaultDevicePath(int n) {
  return "\\\\.\\COM" + std::to_string(n);
}

bool IsDevicePath(const std::string& name) {
  return name.rfind("\\\\", 0) == 0;
}

std::string DevicePathOfName(const std::string& name) {
  return "\\\\.\\" + name;
}

}  // namespace platform
