#pragma once
// Ctrl+C and termination requests for the command-line programs.

namespace platform {

// Calls handler (in signal context: it may only do async-signal-safe work) on
// SIGINT and SIGTERM; blocking calls are not restarted. False with errno.
bool OnInterrupt(void (*handler)());

}  // namespace platform
