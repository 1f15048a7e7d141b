#include "platform/thread_id.h"

#include <unistd.h>

namespace platform {

uint32_t CurrentThreadId() {
  // Fetched by gettid once per thread, then the cached value is returned.
  thread_local const uint32_t id = static_cast<uint32_t>(gettid());
  return id;
}

}  // namespace platform
