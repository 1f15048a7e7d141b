#include "platform/std_streams.h"

#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdio>

namespace platform {

// A Windows program's standard handles are never reused by files it opens.
void ReserveStandardStreams() {}

// stderr is no variable here: its descriptor is pointed at NUL and back.
TQuietStderr::TQuietStderr() {
  std::fflush(stderr);
  const int saved = _dup(2);
  if (saved < 0) return;  // a window's program has no stderr at all
  const int quiet = _open("NUL", _O_WRONLY);
  if (quiet < 0 || _dup2(quiet, 2) != 0) {
    if (quiet >= 0) _close(quiet);
    _close(saved);
    return;
  }
  _close(quiet);
  saved_ = saved;
}

TQuietStderr::~TQuietStderr() {
  if (saved_ < 0) return;
  std::fflush(stderr);
  _dup2(static_cast<int>(saved_), 2);
  _close(static_cast<int>(saved_));
}

}  // namespace platform
