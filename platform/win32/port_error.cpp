#include "platform/port_error.h"

#include "platform/win32/win.h"

namespace platform {

PortFailure PortFailureOf(int os_error) {
  switch (static_cast<DWORD>(os_error)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return PortFailure::kNotFound;
    // Windows refuses a port another program holds with "access denied".
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return PortFailure::kBusy;
    case ERROR_DEV_NOT_EXIST:
      return PortFailure::kNoUart;
    default:
      return PortFailure::kOther;
  }
}

int NoUartError() {
  return ERROR_DEV_NOT_EXIST;
}

bool PortGone(int os_error) {
  switch (static_cast<DWORD>(os_error)) {
    // What the USB serial drivers answer once their device has been removed.
    case ERROR_DEVICE_REMOVED:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_BAD_COMMAND:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
    case ERROR_NOT_READY:    // Wine, for a terminal whose other end hung up
    case ERROR_BROKEN_PIPE:  // Wine, for one that hung up during a transfer
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_HANDLE:
      return true;
    default:
      return false;
  }
}

// A COM port has no owner and group of the kind the advice speaks of.
std::optional<DeviceAccess> DeviceAccessOf(const std::string&) {
  return std::nullopt;
}

}  // namespace platform
