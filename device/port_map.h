#pragma once
// How a port name becomes a device path: "/..." as it stands; "COMn" (any case)
// through the map (section "Ports" of the settings file), else /dev/ttyS(n-1);
// any other name is looked for in /dev.

#include <map>
#include <string>

struct TPortMap {
  std::map<std::string, std::string> entries;  // "COM3" -> "/dev/ttyUSB0"
  std::string all;  // when set, every name resolves to it (the simulated sensor)

  std::string Resolve(const std::string& port_name) const;
};
