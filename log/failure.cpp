/*
 * Every raise funnels into the Exception overload of RaiseLog, which writes the message to Log
 * when Log exists and then throws it. The wait helpers poll or time-wait a platform event and
 * treat a wait result of 0 as the event being signalled.
 */
#include "log/failure.h"

#include <algorithm>
#include <cstdint>

#include "log/log.h"
#include "platform/catalogue.h"
#include "platform/os_error.h"

void RaiseLogError(const std::string& text, FailureKind kind) {
  RaiseLog(text, llError, kind);
}

void RaiseLog(const std::string& text, TLogLevel level, FailureKind kind, std::string_view tag) {
  RaiseLog(Exception(text, kind), level, tag);
}

void RaiseLog(const Exception& failure, TLogLevel level, std::string_view tag) {
  const std::string& text = failure.Message();
  // The tag prefixes only the log line, and the thrown Exception keeps its own message; with Log
  // null nothing is written, but the throw still happens.
  if (Log) Log->Write(tag.empty() ? text : std::string(tag) + text, level);
  throw failure;
}

void RaiseLastLogError() {
  const int code = platform::LastError();
  RaiseLogError(platform::ErrorText(code), FailureKind::kOs);
}

bool StopRequested(platform::NativeHandle event) {
  return platform::WaitHandle(event, 0) == 0;
}

void WaitOrStop(int32_t seconds, platform::NativeHandle event) {
  if (seconds <= 0) return;
  // Computed wide and capped, so a huge count never wraps into "wait forever".
  const int ms = static_cast<int>(std::min<int64_t>(int64_t{seconds} * 1000, INT32_MAX));
  if (event == platform::kInvalidHandle) {
    platform::SleepMs(ms);
    return;
  }
  // A result of 0 means the event ended the wait, not the timeout.
  if (platform::WaitHandle(event, ms) == 0)
    RaiseLogError(N_("Принудительное завершение"), FailureKind::kStopped);
}
