#pragma once
// SIGINT and SIGTERM turned into a readable descriptor, so that an event loop
// can close the program in its own time instead of being killed mid-write.

namespace platform {

class CloseSignals {
 public:
  // Installs the handlers. Check Valid(): installation can fail (errno set).
  CloseSignals();
  // Restores the default actions.
  ~CloseSignals();
  CloseSignals(const CloseSignals&) = delete;
  CloseSignals& operator=(const CloseSignals&) = delete;

  bool Valid() const { return fd_ >= 0; }
  // Readable once a signal has arrived.
  int Handle() const { return fd_; }
  // Takes the pending signals off the descriptor.
  void Consume();

 private:
  int fd_ = -1;
  bool installed_ = false;
};

}  // namespace platform
