#include "platform/console.h"

namespace platform {

// A terminal takes the bytes in the user's locale, UTF-8 on every system we support.
void UseUtf8Console() {}

}  // namespace platform
