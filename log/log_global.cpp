#include "log/log.h"
#include "platform/exe_path.h"
#include "platform/std_streams.h"
#include "platform/user_dirs.h"

TLog* Log = nullptr;

namespace {

bool log_folder_missing = false;

// Constructed before any other static object of the program and destroyed
// after all of them, so everything that logs finds Log in place.
struct LogLifetime {
  LogLifetime() {
    // The log is the first file the program opens.
    platform::ReserveStandardStreams();
    const std::string dir = platform::LogDir();
    log_folder_missing = dir.empty();
    // With no folder to write, the writer fails where the log would have been.
    const std::string name = platform::FileNameOf(platform::ExecutablePath());
    static TLog instance(
        platform::ChangeExtension((dir.empty() ? platform::ExecutableDir() : dir) + name, ".log"));
    Log = &instance;
  }
  ~LogLifetime() { Log = nullptr; }
};

}  // namespace

bool LogFolderMissing() {
  return log_folder_missing;
}

KRT_CONSTRUCTED_FIRST LogLifetime log_lifetime;
