#pragma once
// <windows.h> as this folder includes it, and the native handle as a HANDLE.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/native_handle.h"

namespace platform::win32 {

inline HANDLE AsHandle(NativeHandle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

// Events give null on failure, files INVALID_HANDLE_VALUE: both become kInvalidHandle.
inline NativeHandle FromHandle(HANDLE handle) {
  return handle ? reinterpret_cast<NativeHandle>(handle) : kInvalidHandle;
}

// A wait's time limit: kInfinite (negative) waits without end.
inline DWORD WaitMs(int timeout_ms) {
  return timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms);
}

}  // namespace platform::win32
