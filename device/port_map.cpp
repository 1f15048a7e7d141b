/*
 * Maps a port name to a device path, and a device path to the kind of line it leads to. Resolve
 * tries these in order: the override in all, names that already are device paths or network lines,
 * names that are not COM names, the Ports entries, the system's default ports, and last the
 * default device of COMn. EntryOf and Resolve both go through ComNumber, so "com03" and "COM3"
 * find the same entry.
 */
#include "device/port_map.h"

#include <cctype>

#include "device/network_line.h"
#include "platform/device_path.h"

int ComNumber(const std::string& name) {
  // "COM" with one to three digits, so n is at most 999 and cannot overflow. "COM" alone and
  // "COM0" both give 0 and so do not count as COM names.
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

std::string TPortMap::Resolve(const std::string& port_name) const {
  if (!all.empty()) return all;
  if (platform::IsDevicePath(port_name) || IsNetworkLine(port_name)) return port_name;
  const int n = ComNumber(port_name);
  if (n <= 0) return platform::DevicePathOfName(port_name);
  // EntryOf builds the key again from the number, so "com03" finds a "COM3" line.
  if (auto it = entries.find(EntryOf(port_name)); it != entries.end()) return it->second;
  const auto defaults = platform::DefaultComPorts(roots);
  if (static_cast<size_t>(n) <= defaults.size()) {
    // COMn is the n-th default port, so COM1 is index 0. With two defaults, COM3 falls through to
    // DefaultDevicePath(3).
    const platform::SerialPortInfo& port = defaults[static_cast<size_t>(n) - 1];
    return port.by_id.empty() ? port.device : port.by_id;
  }
  return platform::DefaultDevicePath(n);
}

std::string TPortMap::EntryOf(const std::string& port_name) const {
  const int n = ComNumber(port_name);
  if (n <= 0) return {};
  std::string key = "COM" + std::to_string(n);
  return entries.count(key) ? key : std::string();
}

TLineKind LineKindOf(const std::string& device) {
  if (!IsNetworkLine(device)) return TLineKind::kSerial;
  const auto line = ParseNetworkLine(device);
  if (!line) return TLineKind::kRawTcp;  // malformed: it never opens, PortAdvice says why
  switch (line->kind) {
    case NetworkLine::Kind::kRawTcp:
      return TLineKind::kRawTcp;
    case NetworkLine::Kind::kRfc2217:
      return TLineKind::kRfc2217;
    case NetworkLine::Kind::kModbusTcp:
      return TLineKind::kModbusTcp;
  }
  // Reached only by a kind outside the enumerators.
  return TLineKind::kRawTcp;
}
