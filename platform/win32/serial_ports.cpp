// Serial ports as Windows lists them: the COM names of
// HARDWARE\DEVICEMAP\SERIALCOMM and the COM names among the DOS device names
// (Wine's links to the Unix devices, drivers that skip the registry), with the
// friendly name, USB ids and serial number of the device behind each from the
// Ports class of SetupAPI. The window's hint and list-ports both look here.

#include "platform/serial_ports.h"

#include <algorithm>
#include <cwchar>
#include <map>
#include <vector>

#include "platform/win32/utf.h"
#include "platform/win32/win.h"
// After <windows.h>, which they need.
#include <devguid.h>
#include <setupapi.h>

namespace platform {

namespace {

// "COM3" of "com3"; empty for a name that is no COMn.
std::string ComName(const std::wstring& name) {
  if (name.size() < 4 || _wcsnicmp(name.c_str(), L"COM", 3) != 0) return {};
  for (size_t i = 3; i < name.size(); ++i)
    if (name[i] < L'0' || name[i] > L'9') return {};
  return "COM" + win32::Utf8(name.substr(3));
}

SerialPortInfo PortNamed(const std::string& name) {
  SerialPortInfo info;
  info.device = "\\\\.\\" + name;
  info.com_name = name;
  info.real_uart = true;
  return info;
}

// The COMn names among the DOS device names that the registry did not list:
// what each stands for is all the system says of it ("\??\unix/dev/ttyS0").
void AddDosComNames(std::map<std::string, SerialPortInfo>& ports) {
  std::vector<wchar_t> names(1 << 16);
  if (QueryDosDeviceW(nullptr, names.data(), static_cast<DWORD>(names.size())) == 0) return;
  for (const wchar_t* p = names.data(); *p; p += wcslen(p) + 1) {
    const std::string name = ComName(p);
    if (name.empty() || ports.count(name)) continue;
    SerialPortInfo info = PortNamed(name);
    wchar_t target[512] = {};
    if (QueryDosDeviceW(p, target, 512) != 0) info.description = win32::Utf8(target);
    ports.emplace(name, info);
  }
}

// "COM3" -> the port as the system describes it; the device path is "\\.\COM3".
std::map<std::string, SerialPortInfo> PortsByName() {
  std::map<std::string, SerialPortInfo> ports;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) ==
      ERROR_SUCCESS) {
    for (DWORD i = 0;; ++i) {
      wchar_t value_name[256];
      wchar_t data[256];
      DWORD name_size = 256, data_size = sizeof(data), type = 0;
      if (RegEnumValueW(key, i, value_name, &name_size, nullptr, &type,
                        reinterpret_cast<BYTE*>(data), &data_size) != ERROR_SUCCESS)
        break;
      if (type != REG_SZ) continue;
      const std::string name = win32::Utf8(std::wstring(data, wcsnlen(data, 256)));
      SerialPortInfo info = PortNamed(name);
      info.driver = win32::Utf8(value_name);  // "\Device\Serial0", "\Device\VCP0"
      info.description = info.driver;
      ports.emplace(name, info);
    }
    RegCloseKey(key);
  }
  AddDosComNames(ports);
  HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
  if (set == INVALID_HANDLE_VALUE) return ports;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof(device);
  for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i) {
    HKEY dev_key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (dev_key == INVALID_HANDLE_VALUE) continue;
    wchar_t port_name[64] = {};
    DWORD size = sizeof(port_name) - sizeof(wchar_t);
    const bool named = RegQueryValueExW(dev_key, L"PortName", nullptr, nullptr,
                                        reinterpret_cast<BYTE*>(port_name), &size) == ERROR_SUCCESS;
    RegCloseKey(dev_key);
    if (!named) continue;
    auto it = ports.find(win32::Utf8(port_name));
    if (it == ports.end()) continue;
    wchar_t text[512] = {};
    if (SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_FRIENDLYNAME, nullptr,
                                          reinterpret_cast<BYTE*>(text), sizeof(text) - 2, nullptr))
      it->second.description = win32::Utf8(text);
    // "USB\VID_0403&PID_6001\A50285BI": the instance id carries the ids and the serial.
    wchar_t id[512] = {};
    if (SetupDiGetDeviceInstanceIdW(set, &device, id, 511, nullptr)) {
      const std::string instance = win32::Utf8(id);
      const size_t vid = instance.find("VID_"), pid = instance.find("PID_");
      if (vid != std::string::npos && pid != std::string::npos) {
        it->second.usb_vendor = instance.substr(vid + 4, 4);
        it->second.usb_product = instance.substr(pid + 4, 4);
        const size_t last = instance.rfind('\\');
        // Windows makes up an id with '&' for a device without a serial number.
        if (last != std::string::npos && instance.find('&', last) == std::string::npos)
          it->second.usb_serial = instance.substr(last + 1);
      }
    }
  }
  SetupDiDestroyDeviceInfoList(set);
  return ports;
}

// "COM3" of "\\.\COM3" or "COM3".
std::string NameOf(const std::string& path) {
  return path.rfind("\\\\.\\", 0) == 0 ? path.substr(4) : path;
}

}  // namespace

std::vector<SerialPortInfo> ListSerialPorts(const SerialRoots&) {
  std::vector<SerialPortInfo> out;
  for (auto& [name, info] : PortsByName()) out.push_back(info);
  // COM2 before COM10.
  std::sort(out.begin(), out.end(), [](const SerialPortInfo& a, const SerialPortInfo& b) {
    return std::make_pair(a.device.size(), a.device) < std::make_pair(b.device.size(), b.device);
  });
  return out;
}

std::optional<SerialPortInfo> DescribeSerialDevice(const std::string& path, const SerialRoots&) {
  const auto ports = PortsByName();
  auto it = ports.find(NameOf(path));
  if (it == ports.end()) it = ports.find(ComName(win32::Wide(NameOf(path))));
  if (it == ports.end()) return std::nullopt;
  return it->second;
}

bool SystemNamesComPorts() {
  return true;
}

// Windows names its ports COMn itself: no default mapping.
std::vector<SerialPortInfo> DefaultComPorts(const SerialRoots&) {
  return {};
}

// Only what the system lists can be told apart here; the open says the rest.
SerialDeviceState CheckSerialDevice(const std::string& path, const SerialRoots& roots) {
  if (DescribeSerialDevice(path, roots)) return SerialDeviceState::kPresent;
  wchar_t target[512];
  return QueryDosDeviceW(win32::Wide(NameOf(path)).c_str(), target, 512) != 0
             ? SerialDeviceState::kPresent
             : SerialDeviceState::kMissing;
}

}  // namespace platform
