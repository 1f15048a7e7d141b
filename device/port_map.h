#pragma once
// How a port name becomes a device path: a device path or a network line
// (network_line.h) as it stands; "COMn"
// (any case) through the map (section "Ports" of the settings file), else the
// n-th of the system's default ports (platform::DefaultComPorts, by its by-id
// name when it has one), else the system's default device of COMn; any other
// name as a bare device name.

#include <map>
#include <string>

#include "platform/serial_ports.h"

struct TPortMap {
  std::map<std::string, std::string> entries;  // "COM3" -> "/dev/ttyUSB0"
  std::string all;              // when set, every name resolves to it (the simulated sensor)
  platform::SerialRoots roots;  // where the system describes its ports

  std::string Resolve(const std::string& port_name) const;
  // The key of the "Ports" line that maps port_name ("COM3"), empty when none does.
  std::string EntryOf(const std::string& port_name) const;
};

// What a device path (as Resolve gives it) leads to, by its scheme: a
// network line's kind, else a serial port (an adapter, a UART, the simulated
// sensor).
enum class TLineKind {
  kSerial,     // a serial port (an adapter, a UART, the simulated sensor)
  kRawTcp,     // tcp://: a device server passing the bytes as they are
  kRfc2217,    // rfc2217://: a device server speaking Telnet
  kModbusTcp,  // mbtcp://: a Modbus TCP gateway
};
TLineKind LineKindOf(const std::string& device);

// n of "COMn" (any case, n >= 1), or 0 when the name is not of that form.
int ComNumber(const std::string& name);
