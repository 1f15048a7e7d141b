#pragma once
// The one way to fail: log the text at llError, then raise it as Exception.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "log/log_level.h"
#include "platform/event.h"

// What went wrong, for the code that decides what to do next; the message is
// for people only and is never compared.
enum class FailureKind {
  kOther,
  kStopped,          // the user asked to stop
  kReadTimeout,      // no reply began within the wait
  kWriteTimeout,     // the line took no bytes in time
  kBadReply,         // a reply that is malformed or not the one asked for
  kSensorException,  // the sensor answered with a Modbus exception
  kOs,               // a call of the system failed
  kDisconnected,     // the port went away while in use (an adapter pulled out)
  kUsage,            // a setting or an argument that cannot be used
  kFile,             // a file that cannot be read or written
};

// The one error type the system raises: a message and its kind.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message, FailureKind kind = FailureKind::kOther)
      : message_(std::move(message)), kind_(kind) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const { return message_; }
  FailureKind Kind() const { return kind_; }

 private:
  std::string message_;
  FailureKind kind_;
};

// Writes text to Log at llError and raises it.
[[noreturn]] void RaiseLogError(const std::string& text, FailureKind kind = FailureKind::kOther);
// The same at level, for failures a caller expects (nothing is written for llNone);
// the log line begins with tag, the raised text does not.
[[noreturn]] void RaiseLog(const std::string& text, TLogLevel level,
                           FailureKind kind = FailureKind::kOther, std::string_view tag = {});
// The same with the OS text of the calling thread's last error, as kOs.
[[noreturn]] void RaiseLastLogError();

// True only when the event is signalled now; never blocks; false for an invalid handle.
bool StopRequested(platform::NativeHandle event);
// Waits seconds (nothing for 0 or less); raises "Принудительное завершение" when the
// event is signalled during the wait (kStopped). With kInvalidHandle it just sleeps.
void WaitOrStop(int32_t seconds, platform::NativeHandle event);
