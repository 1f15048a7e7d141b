#include "platform/console.h"

#include "platform/win32/utf.h"
#include "platform/win32/win.h"
// After windows.h, which it needs.
#include <shellapi.h>

namespace platform {

// The console's own code page is an ANSI or OEM one, which garbles Cyrillic.
void UseUtf8Console() {
  SetConsoleOutputCP(CP_UTF8);
}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return std::vector<std::string>(argv + 1, argv + argc);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(win32::Utf8(wide[i]));
  LocalFree(wide);
  return args;
}

}  // namespace platform
