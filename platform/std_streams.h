#pragma once
// The standard streams a program was started with. A stream started closed
// must not be taken over by the next file opened (the log), or the values
// meant for stdout would land in it.

#include <cstdint>

namespace platform {

// Puts a placeholder that refuses every write on each standard stream that
// was started closed, so writes to it fail as they would have. Call before
// any file is opened.
void ReserveStandardStreams();

// While it lives, what a library prints on the C library's stderr (its own
// lines, in English, beside the program's message about the same failure)
// goes nowhere. One at a time; what the program itself writes to stderr
// meanwhile is lost too, so keep it around the library's calls only. Where
// stderr cannot be set aside, nothing changes.
class TQuietStderr {
 public:
  TQuietStderr();
  ~TQuietStderr();
  TQuietStderr(const TQuietStderr&) = delete;
  TQuietStderr& operator=(const TQuietStderr&) = delete;

 private:
  // What stderr was, to be put back: the stream (POSIX) or a copy of its
  // descriptor (Windows); -1 when nothing was set aside.
  intptr_t saved_ = -1;
  void* quiet_ = nullptr;  // the stream meanwhile (POSIX)
};

}  // namespace platform
