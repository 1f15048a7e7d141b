#include "platform/event.h"

#include <vector>

#include "platform/win32/win.h"

// Every event is a manual-reset kernel event, whatever its mode: an auto-reset
// one is consumed by WaitAny alone, so that WaitHandle can look at any event
// without taking its signal, as the interface promises.

namespace platform {

using win32::AsHandle;

Event::Event(Mode mode)
    : handle_(win32::FromHandle(CreateEventA(nullptr, TRUE, FALSE, nullptr))), mode_(mode) {}

Event::~Event() {
  if (Valid()) CloseHandle(AsHandle(handle_));
}

void Event::Set() {
  if (signalled_.exchange(true)) return;
  const DWORD saved = GetLastError();
  SetEvent(AsHandle(handle_));
  ::SetLastError(saved);
}

void Event::Reset() {
  // The event is reset before the flag is cleared: a Set() in between either
  // finds the flag still set (its line is served by the current wake-up) or
  // sets the event again.
  ResetEvent(AsHandle(handle_));
  signalled_.store(false);
}

void Event::Consume() {
  if (mode_ == Mode::kAutoReset) Reset();
}

namespace {

WaitResult Wait(const HANDLE* handles, size_t count, int timeout_ms) {
  if (count > MAXIMUM_WAIT_OBJECTS) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return kWaitFailed;
  }
  const DWORD rc =
      WaitForMultipleObjects(static_cast<DWORD>(count), handles, FALSE, win32::WaitMs(timeout_ms));
  if (rc == WAIT_TIMEOUT) return kWaitTimeout;
  if (rc >= WAIT_OBJECT_0 && rc < WAIT_OBJECT_0 + count) return static_cast<WaitResult>(rc);
  if (rc != WAIT_FAILED) ::SetLastError(ERROR_INVALID_HANDLE);  // an abandoned wait
  return kWaitFailed;
}

}  // namespace

WaitResult WaitAny(std::initializer_list<Event*> events, int timeout_ms) {
  std::vector<HANDLE> handles;
  handles.reserve(events.size());
  for (Event* e : events) handles.push_back(AsHandle(e->Handle()));
  const WaitResult rc = Wait(handles.data(), handles.size(), timeout_ms);
  if (rc >= 0) events.begin()[rc]->Consume();
  return rc;
}

WaitResult WaitHandle(NativeHandle handle, int timeout_ms) {
  // The invalid handle's bits are those of the current process, which a wait would accept.
  if (handle == kInvalidHandle) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return kWaitFailed;
  }
  const HANDLE h = AsHandle(handle);
  return Wait(&h, 1, timeout_ms);
}

WaitResult WaitHandles(std::initializer_list<NativeHandle> handles, int timeout_ms) {
  std::vector<HANDLE> valid;
  std::vector<WaitResult> index;  // of each valid handle in the caller's list
  WaitResult i = 0;
  for (NativeHandle h : handles) {
    if (h != kInvalidHandle) {
      valid.push_back(AsHandle(h));
      index.push_back(i);
    }
    ++i;
  }
  if (valid.empty()) {
    Sleep(win32::WaitMs(timeout_ms));
    return kWaitTimeout;
  }
  const WaitResult rc = Wait(valid.data(), valid.size(), timeout_ms);
  return rc >= 0 ? index[static_cast<size_t>(rc)] : rc;
}

void SleepMs(int ms) {
  Sleep(ms <= 0 ? 0 : static_cast<DWORD>(ms));
}

}  // namespace platform
