// Serial ports as Windows lists them: the COM names of
// HARDWARE\DEVICEMAP\SERIALCOMM (Wine's too: its COM1 of /dev/ttyS0), with the
// friendly name, USB ids and serial number of the device behind each from the
// Ports class of SetupAPI. The window's hint and list-ports both look here.

#include "platform/serial_ports.h"

#include <algorithm>
#include <map>

#include "platform/win32/utf.h"
#include "platform/win32/win.h"
// After <windows.h>, which they need.
#include <devguid.h>
#include <setupapi.h>

namespace platform {

namespace {

SerialPortInfo PortNamed(const std::string& name) {
  SerialPortInfo info;
  info.device = "\\\\.\\" + name;
  info.com_name = name;
  info.real_uart = true;
  return info;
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
  const auto it = ports.find(NameOf(path));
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
