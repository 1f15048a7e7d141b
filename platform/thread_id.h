#pragma once

#include <cstdint>

namespace platform {

// The operating system's id of the calling thread (cached per thread).
uint32_t CurrentThreadId();

}  // namespace platform
