#include "platform/port_error.h"

#include <cerrno>

namespace platform {

PortFailure PortFailureOf(int os_error) {
  switch (os_error) {
    case ENOENT:
    case ENODEV:
      return PortFailure::kNotFound;
    case EACCES:
    case EPERM:
      return PortFailure::kDenied;
    case EBUSY:
      return PortFailure::kBusy;
    case ENXIO:
      return PortFailure::kNoUart;
    default:
      return PortFailure::kOther;
  }
}

int NoUartError() {
  return ENXIO;
}

bool PortGone(int os_error) {
  // A hang-up is reported as EIO; a removed USB device as ENODEV.
  return os_error == EIO || os_error == ENODEV;
}

}  // namespace platform
