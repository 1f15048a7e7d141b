#include "log/log.h"
#include "platform/exe_path.h"
#include "platform/std_streams.h"

TLog* Log = nullptr;

namespace {

// Constructed before any other static object of the program and destroyed
// after all of them, so everything that logs finds Log in place.
struct LogLifetime {
  LogLifetime() {
    // The log is the first file the program opens.
    platform::ReserveStandardStreams();
    static TLog instance(platform::ChangeExtension(platform::ExecutablePath(), ".log"));
    Log = &instance;
  }
  ~LogLifetime() { Log = nullptr; }
};

}  // namespace

__attribute__((init_priority(101))) LogLifetime log_lifetime;
