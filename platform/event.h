#pragma once
// Waitable events that can be waited on together with a serial port.

#include <atomic>
#include <initializer_list>

#include "platform/native_handle.h"

namespace platform {

class Event {
 public:
  enum class Mode { kManualReset, kAutoReset };

  // Not signalled at creation. Check Valid(): creation can fail (LastError() set).
  explicit Event(Mode mode);
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  bool Valid() const { return handle_ != kInvalidHandle; }
  NativeHandle Handle() const { return handle_; }
  Mode GetMode() const { return mode_; }

  // Cheap when already signalled: no system call then. Safe in a signal handler.
  void Set();
  void Reset();
  // Consumes the signal of an auto-reset event; a manual-reset event stays set.
  void Consume();

 private:
  NativeHandle handle_;
  Mode mode_;
  std::atomic<bool> signalled_{false};
};

inline constexpr int kInfinite = -1;

// What every wait returns: the index of the signalled event (0 for a single
// handle), kWaitTimeout, or kWaitFailed (LastError() set).
using WaitResult = int;
inline constexpr WaitResult kWaitTimeout = -1;
inline constexpr WaitResult kWaitFailed = -2;

// Waits until one of the events is signalled; the lowest index that is wins,
// and is consumed if it is an auto-reset event.
WaitResult WaitAny(std::initializer_list<Event*> events, int timeout_ms);

// On a raw handle, without consuming anything.
WaitResult WaitHandle(NativeHandle handle, int timeout_ms);
// On raw handles of manual-reset events: the lowest signalled index wins.
// kInvalidHandle entries are never signalled.
WaitResult WaitHandles(std::initializer_list<NativeHandle> handles, int timeout_ms);

void SleepMs(int ms);

}  // namespace platform
