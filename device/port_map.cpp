#include "device/port_map.h"

#include <cctype>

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
  if (!port_name.empty() && port_name[0] == '/') return port_name;
  const int n = ComNumber(port_name);
  if (n <= 0) return "/dev/" + port_name;
  const std::string key = "COM" + std::to_string(n);
  if (auto it = entries.find(key); it != entries.end()) return it->second;
  return "/dev/ttyS" + std::to_string(n - 1);
}
