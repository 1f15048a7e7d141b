/*
 * Tells whether stdout, or else stderr, goes to a character device.
 */
#include <io.h>

#include <cstdio>

#include "platform/terminal.h"

namespace platform {

bool IsTerminal(StdStream stream) {
  return _isatty(_fileno(stream == StdStream::kOut ? stdout : stderr)) != 0;
}

}  // namespace platform
