#pragma once
// A native handle on this system is a file descriptor.

#include "platform/native_handle.h"

namespace platform::posix {

inline int Fd(NativeHandle handle) {
  return static_cast<int>(handle);
}

}  // namespace platform::posix
