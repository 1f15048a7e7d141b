#pragma once
// Whether a standard stream is a terminal: progress and the bell go only there.

namespace platform {

enum class StdStream { kOut, kErr };

bool IsTerminal(StdStream stream);

}  // namespace platform
