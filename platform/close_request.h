#pragma once
// A request from outside to close the program (Ctrl+C, a termination request,
// a hang-up of its terminal), so that it can end in its own time instead of
// being killed mid-write.

#include "platform/event.h"

namespace platform {

class CloseRequest {
 public:
  // Installs the handlers (one instance at a time). on_close, when given, runs
  // in the handler's context on every request: it may only do what is safe in a
  // signal handler (set an Event, store an atomic). Check Valid().
  // From here to the end of the process, writing to a pipe or socket that
  // nobody reads any more fails with an error instead of ending the program.
  explicit CloseRequest(void (*on_close)() = nullptr);
  // Restores the default handling.
  ~CloseRequest();
  CloseRequest(const CloseRequest&) = delete;
  CloseRequest& operator=(const CloseRequest&) = delete;

  bool Valid() const { return installed_; }
  // Manual-reset, signalled once a request has come; wait on it or test it.
  Event& Requested() { return requested_; }
  bool Pending() const { return WaitHandle(requested_.Handle(), 0) == 0; }

 private:
  Event requested_{Event::Mode::kManualReset};
  bool installed_ = false;
};

}  // namespace platform
