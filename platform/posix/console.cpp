#include "platform/console.h"

namespace platform {

// A terminal takes the bytes in the user's locale, UTF-8 on every system we support.
void UseUtf8Console() {}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace platform
