#pragma once
// The operating system's last error and its text in the user's language.

#include <string>

namespace platform {

int LastError();
void SetLastError(int code);

// The system's message for code, without a trailing line break; empty when the
// system has no text for it.
std::string ErrorText(int code);

}  // namespace platform
