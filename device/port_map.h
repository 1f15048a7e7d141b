#pragma once
// How a port name becomes a device path: a device path as it stands; "COMn"
// (any case) through the map (section "Ports" of the settings file), else the
// system's default device of COMn; any other name as a bare device name.

#include <map>
#include <string>

struct TPortMap {
  std::map<std::string, std::string> entries;  // "COM3" -> "/dev/ttyUSB0"
  std::string all;  // when set, every name resolves to it (the simulated sensor)

  std::string Resolve(const std::string& port_name) const;
};
