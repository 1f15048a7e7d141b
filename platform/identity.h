#pragma once
// Who makes a record, and ids no other bench makes: the machine's name, the
// user the program runs as, and random bytes from the system's own source.

#include <cstddef>
#include <string>

namespace platform {

// The machine's name; empty when the system gives none.
std::string HostName();
// The user the program runs as; empty when the system gives none.
std::string UserName();
// Fills out with random bytes fit for keys; false (LastError() set) when the
// system's source fails.
bool RandomBytes(void* out, size_t size);

}  // namespace platform
