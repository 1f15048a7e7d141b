#pragma once
// Inside the program every string is UTF-8; the system's wide calls get UTF-16.

#include <string>
#include <string_view>

namespace platform::win32 {

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

}  // namespace platform::win32
