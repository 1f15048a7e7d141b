// Serial ports as Linux describes them: /sys/class/tty/<name> for each
// terminal, its "device" link for the hardware and driver, the USB device
// above it for vendor, product and serial, and udev's /dev/serial/by-id links
// for names that survive replugging.

#include "platform/serial_ports.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

namespace platform {

namespace {

namespace fs = std::filesystem;

// First line of a sysfs attribute, empty when it cannot be read.
std::string Attribute(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ' || line.back() == '\r'))
    line.pop_back();
  return line;
}

// The last part of what link leads to, empty when it leads nowhere.
std::string LinkName(const fs::path& link) {
  std::error_code ec;
  const fs::path target = fs::canonical(link, ec);
  return ec ? std::string() : target.filename().string();
}

// by-id link names by the terminal they lead to ("ttyUSB0").
std::map<std::string, std::string> ByIdNames(const SerialRoots& roots) {
  std::map<std::string, std::string> names;
  const fs::path dir = fs::path(roots.dev) / "serial" / "by-id";
  std::error_code ec;
  std::vector<fs::path> links;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    links.push_back(it->path());
  std::sort(links.begin(), links.end());  // the first interface's name when there are several
  for (const fs::path& link : links) {
    const fs::path target = fs::canonical(link, ec);
    if (!ec) names.emplace(target.filename().string(), link.string());
  }
  return names;
}

// The port behind /sys/class/tty/<name>; nullopt for a terminal with no
// hardware device (virtual consoles, ptmx).
std::optional<SerialPortInfo> Describe(const std::string& name, const SerialRoots& roots) {
  const fs::path tty = fs::path(roots.sys) / "class" / "tty" / name;
  std::error_code ec;
  const fs::path device = fs::canonical(tty / "device", ec);
  if (ec) return std::nullopt;
  SerialPortInfo info;
  info.device = (fs::path(roots.dev) / name).string();
  // Newer kernels put the serial core's own port and controller devices
  // between a UART and its hardware; the driver worth naming is above them.
  fs::path hardware = device;
  while (LinkName(hardware / "subsystem") == "serial-base" && hardware.has_relative_path())
    hardware = hardware.parent_path();
  info.driver = LinkName(hardware / "driver");
  // The serial core gives every UART it drives a port type; 0 is "unknown":
  // the driver reserved the port but found no chip.
  const std::string type = Attribute(tty / "type");
  info.real_uart = type.empty() || type != "0";
  info.latency_timer_ms = Attribute(device / "latency_timer");
  const fs::path sys_root = fs::weakly_canonical(roots.sys, ec);
  for (fs::path p = device; p.has_relative_path() && p != sys_root; p = p.parent_path()) {
    if (!fs::exists(p / "idVendor", ec)) continue;
    info.usb_vendor = Attribute(p / "idVendor");
    info.usb_product = Attribute(p / "idProduct");
    info.usb_serial = Attribute(p / "serial");
    const std::string maker = Attribute(p / "manufacturer");
    const std::string product = Attribute(p / "product");
    info.description = maker.empty() || product.empty() ? maker + product : maker + " " + product;
    break;
  }
  if (info.description.empty()) info.description = info.driver;
  return info;
}

}  // namespace

std::vector<SerialPortInfo> ListSerialPorts(const SerialRoots& roots) {
  std::vector<std::string> names;
  std::error_code ec;
  const fs::path dir = fs::path(roots.sys) / "class" / "tty";
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  const auto by_id = ByIdNames(roots);
  std::vector<SerialPortInfo> ports;
  for (const std::string& name : names) {
    auto info = Describe(name, roots);
    if (!info || !info->real_uart || !fs::exists(info->device, ec)) continue;
    if (auto it = by_id.find(name); it != by_id.end()) info->by_id = it->second;
    ports.push_back(std::move(*info));
  }
  return ports;
}

std::optional<SerialPortInfo> DescribeSerialDevice(const std::string& path,
                                                   const SerialRoots& roots) {
  std::error_code ec;
  const fs::path target = fs::canonical(path, ec);
  if (ec) return std::nullopt;
  const std::string name = target.filename().string();
  // Only a node of the device folder is a port's: /dev/pts/0 is no ttyS0's twin.
  if (target.parent_path() != fs::weakly_canonical(roots.dev, ec)) return std::nullopt;
  auto info = Describe(name, roots);
  if (!info) return std::nullopt;
  const auto by_id = ByIdNames(roots);
  if (auto it = by_id.find(name); it != by_id.end()) info->by_id = it->second;
  return info;
}

// COMn is this tool's name for a port here (TPortMap).
bool SystemNamesComPorts() {
  return false;
}

std::vector<SerialPortInfo> DefaultComPorts(const SerialRoots& roots) {
  std::vector<SerialPortInfo> uarts, adapters;
  for (SerialPortInfo& port : ListSerialPorts(roots))
    (port.usb_vendor.empty() && port.by_id.empty() ? uarts : adapters).push_back(std::move(port));
  // The system lists ttyS10 before ttyS2.
  const auto number = [](const SerialPortInfo& p) {
    const size_t digits = p.device.find_last_not_of("0123456789") + 1;
    unsigned long n = 0;
    for (size_t i = digits; i < p.device.size(); ++i)
      n = n * 10 + static_cast<unsigned long>(p.device[i] - '0');
    return std::make_pair(p.device.substr(0, digits), n);
  };
  std::stable_sort(uarts.begin(), uarts.end(),
                   [&](const auto& a, const auto& b) { return number(a) < number(b); });
  std::stable_sort(adapters.begin(), adapters.end(), [&](const auto& a, const auto& b) {
    if (a.by_id.empty() != b.by_id.empty()) return b.by_id.empty();
    return a.by_id.empty() ? number(a) < number(b) : a.by_id < b.by_id;
  });
  uarts.insert(uarts.end(), adapters.begin(), adapters.end());
  return uarts;
}

SerialDeviceState CheckSerialDevice(const std::string& path, const SerialRoots& roots) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec || !fs::exists(status)) return SerialDeviceState::kMissing;
  if (auto info = DescribeSerialDevice(path, roots))
    return info->real_uart ? SerialDeviceState::kPresent : SerialDeviceState::kNotSerial;
  return fs::is_character_file(status) ? SerialDeviceState::kPresent
                                       : SerialDeviceState::kNotSerial;
}

}  // namespace platform
