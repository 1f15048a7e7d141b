#pragma once
// Which device each COM name stands for, as list-ports and the window's hint
// show it.

#include <optional>
#include <string>
#include <vector>

#include "device/port_map.h"
#include "platform/serial_ports.h"

struct TPortLine {
  std::string name;   // "COM2"; empty for a port that no COM name reaches
  std::string path;   // what the name opens
  std::string entry;  // the "Ports" line that maps it ("COM2=…"), empty for the default
  platform::SerialDeviceState state = platform::SerialDeviceState::kMissing;
  std::optional<platform::SerialPortInfo> info;  // the port behind path, when the system knows it
};

// What COMn opens under map (n >= 1).
TPortLine DescribePort(const TPortMap& map, int n);

// Every "Ports" line, then the default COM names no line overrides (or, where
// the system names its ports COMn itself, the names it has), then the ports
// present that no COM name reaches. Each COM name is described as
// DescribePort does for the window's hint.
std::vector<TPortLine> ListPortLines(const TPortMap& map);

// The lines of ListPortLines that lead somewhere, as an inventory scans them
// without lines given: ports present and network lines, by their COM name
// where they have one.
std::vector<std::string> InventoryLines(const TPortMap& map);

// One line, tab-separated: name, device, by-id name, USB vendor:product, USB
// serial, description, what maps it; "-" for an empty field.
std::string PortLineText(const TPortLine& line);

// Two lines for a hint: the name and its device; what the device is and what maps it.
std::string PortHint(const TPortLine& line, bool shown = true);
