#pragma once
// Waitable events on file descriptors, so that they can be waited on together
// with a serial port in one poll.

#include <atomic>
#include <initializer_list>

namespace platform {

// A raw event as the waits see it. kInvalidEvent stands for "no event".
using EventHandle = int;
inline constexpr EventHandle kInvalidEvent = -1;

class Event {
 public:
  enum class Mode { kManualReset, kAutoReset };

  // Not signalled at creation. Check Valid(): creation can fail (errno set).
  explicit Event(Mode mode);
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  bool Valid() const { return fd_ >= 0; }
  EventHandle Handle() const { return fd_; }
  Mode GetMode() const { return mode_; }

  // Cheap when already signalled: no system call then.
  void Set();
  void Reset();
  // Consumes the signal of an auto-reset event; a manual-reset event stays set.
  void Consume();

 private:
  int fd_;
  Mode mode_;
  std::atomic<bool> signalled_{false};
};

inline constexpr int kInfinite = -1;
inline constexpr int kWaitTimeout = -1;
inline constexpr int kWaitFailed = -2;

// Waits until one of the events is signalled; returns the lowest index that is,
// consuming it if it is an auto-reset event. kWaitTimeout or kWaitFailed (errno set).
int WaitAny(std::initializer_list<Event*> events, int timeout_ms);

// On a raw handle, without consuming anything: 0 signalled, kWaitTimeout, kWaitFailed.
int WaitHandle(EventHandle handle, int timeout_ms);

void SleepMs(int ms);

}  // namespace platform
