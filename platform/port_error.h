#pragma once
// What kind of failure the system's error code from opening a serial port is,
// so that the user can be told what to do about it.

#include <optional>
#include <string>

#include "platform/failure.h"

namespace platform {

// kNotFound, kDenied, kBusy, kNoUart, or kOther.
PortFailure PortFailureOf(int os_error);

// The error an opener reports for a device with no UART behind it
// (CheckSerialDevice says kNotSerial): the system's "no such device" kind.
int NoUartError();

// Whether a transfer failed with code because the port itself went away, as an
// adapter pulled out of its socket does.
bool PortGone(int os_error);

// Who may open a device: its owner, its group and its permission bits.
struct DeviceAccess {
  std::string owner;  // the user's name, or the number when it has none
  std::string group;  // the same for the group
  unsigned mode = 0;  // the permission bits, 0777 at most
};
// nullopt where the system keeps no such record for devices (Windows), or the
// path cannot be looked at.
std::optional<DeviceAccess> DeviceAccessOf(const std::string& path);

}  // namespace platform
