#pragma once
// The one way to fail: log the text at llError, then raise it as Exception.

#include <cstdint>
#include <exception>
#include <string>

#include "log/log_level.h"
#include "platform/event.h"

// The one error type the system raises; it carries a message and nothing else.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const { return message_; }

 private:
  std::string message_;
};

// Writes text to Log at llError and raises it.
[[noreturn]] void RaiseLogError(const std::string& text);
// The same at level, for failures a caller expects (nothing is written for llNone).
[[noreturn]] void RaiseLog(const std::string& text, TLogLevel level);
// The same with the OS text of the calling thread's last error.
[[noreturn]] void RaiseLastLogError();

// True only when the event is signalled now; never blocks; false for an invalid handle.
bool StopRequested(platform::NativeHandle event);
// Waits seconds (nothing for 0 or less); raises "Принудительное завершение" when the
// event is signalled during the wait. With kInvalidHandle it just sleeps.
void WaitOrStop(int32_t seconds, platform::NativeHandle event);
