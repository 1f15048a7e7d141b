#pragma once
// How the system names its serial devices.

#include <string>

namespace platform {

// The device of port "COMn", n >= 1.
std::string DefaultDevicePath(int n);
// Whether name is already a device path, to be opened as it stands.
bool IsDevicePath(const std::string& name);
// The device path of a bare device name ("ttyUSB0").
std::string DevicePathOfName(const std::string& name);

}  // namespace platform
