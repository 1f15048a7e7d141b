/*
 * Tells whether stdout or stderr is a terminal; anything but kOut asks stderr.
 */
#include "platform/terminal.h"

#include <unistd.h>

namespace platform {

bool IsTerminal(StdStream stream) {
  return isatty(stream == StdStream::kOut ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

}  // namespace platform
