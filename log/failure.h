#pragma once
// Failing with a log line: the failure's Russian text goes to the log, then it
// is raised as Exception (platform/failure.h). And the waits a stop ends.

#include <cstdint>
#include <string>
#include <string_view>

#include "log/log_level.h"
#include "platform/event.h"
#include "platform/failure.h"

// Writes text to Log at llError and raises it.
[[noreturn]] void RaiseLogError(const std::string& text, FailureKind kind = FailureKind::kOther);
// The same at level, for failures a caller expects (nothing is written for llNone);
// the log line begins with tag, the raised text does not.
[[noreturn]] void RaiseLog(const std::string& text, TLogLevel level,
                           FailureKind kind = FailureKind::kOther, std::string_view tag = {});
// The same for a failure made whole (its facts, its fields).
[[noreturn]] void RaiseLog(const Exception& failure, TLogLevel level, std::string_view tag = {});
// The same with the OS text of the calling thread's last error, as kOs.
[[noreturn]] void RaiseLastLogError();

// True only when the event is signalled now; never blocks; false for an invalid handle.
bool StopRequested(platform::NativeHandle event);
// Waits seconds (nothing for 0 or less); raises "Принудительное завершение" when the
// event is signalled during the wait (kStopped). With kInvalidHandle it just sleeps.
void WaitOrStop(int32_t seconds, platform::NativeHandle event);
