#include "platform/console.h"

#include "platform/win32/win.h"

namespace platform {

// The console's own code page is an ANSI or OEM one, which garbles Cyrillic.
void UseUtf8Console() {
  SetConsoleOutputCP(CP_UTF8);
}

}  // namespace platform
