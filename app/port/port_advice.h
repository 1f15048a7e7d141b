#pragma once
// What to do about a port that could not be opened: the device and the next
// step, said after the failure's own text by every front end.

#include <optional>
#include <string>

#include "platform/failure.h"
#include "platform/port_error.h"

// Who reads the advice: each names its own controls.
enum class TAdviceFace {
  kWindow,  // the port hint, the address check box, the buttons
  kCli,     // --port, --addr, list-ports, the commands
};

// For a failure of a port that could not be opened, or went away (as the
// failure's facts classify it): the device path and one line of advice. Empty
// when the port opened and stayed. face chooses how another port is picked: by
// the window's hint, or by --port and list-ports.
std::string PortAdvice(const FailureFacts& where, TAdviceFace face);

// For a device the user may not open: joining its group when the group may
// read and write it, else a udev rule or the administrator; with no access
// record, joining dialout, the group of serial ports.
std::string DeniedAdvice(const std::string& path,
                         const std::optional<platform::DeviceAccess>& access);
