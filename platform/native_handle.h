#pragma once
// The one opaque type for what the operating system hands out for events, files
// and serial ports; wide enough for a descriptor or a kernel object handle.

#include <cstdint>

namespace platform {

using NativeHandle = std::intptr_t;
inline constexpr NativeHandle kInvalidHandle = -1;

}  // namespace platform
