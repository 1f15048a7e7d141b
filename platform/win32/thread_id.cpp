/*
 * Gives the calling thread's system id, looked up once per thread and then cached.
 */
#include "platform/thread_id.h"

#include "platform/win32/win.h"

namespace platform {

uint32_t CurrentThreadId() {
  thread_local const uint32_t id = static_cast<uint32_t>(GetCurrentThreadId());
  return id;
}

}  // namespace platform
