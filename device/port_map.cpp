#include "device/port_map.h"

#include <cctype>

#include "platform/device_path.h"

namespace {

// The number n of "COMn" (any case), or 0 when the name is not of that form.
int ComNumber(const std::string& name) {
  if (name.size() < 4 || name.size() > 6) return 0;
  for (size_t i = 0; i < 3; ++i) {
    if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return 0;
  }
  int n = 0;
  for (size_t i = 3; i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
    n = n * 10 + (name[i] - '0');
  }
  return n;
}

}  // namespace

std::string TPortMap::Resolve(const std::string& port_name) const {
  if (!all.empty()) return all;
  if (platform::IsDevicePath(port_name)) return port_name;
  const int n = ComNumber(port_name);
  if (n <= 0) return platform::DevicePathOfName(port_name);
  const std::string key = "COM" + std::to_string(n);
  if (auto it = entries.find(key); it != entries.end()) return it->second;
  return platform::DefaultDevicePath(n);
}
