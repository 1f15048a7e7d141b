#pragma once
// The standard streams a program was started with. A stream started closed
// must not be taken over by the next file opened (the log), or the values
// meant for stdout would land in it.

namespace platform {

// Puts a placeholder that refuses every write on each standard stream that
// was started closed, so writes to it fail as they would have. Call before
// any file is opened.
void ReserveStandardStreams();

}  // namespace platform
