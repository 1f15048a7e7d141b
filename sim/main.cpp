// krt-n56-sim: the simulated sensor as a program of its own.

#include <cstdio>
#include <string>
#include <vector>

#include "log/failure.h"
#include "platform/close_request.h"
#include "platform/language_choice.h"
#include "platform/os_error.h"
#include "platform/posix/pty.h"
#include "platform/ui_language.h"
#include "sim/options.h"
#include "sim/sensor_sim.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // --lang, else the system's language: the simulator has no settings file.
  const std::optional<std::string> lang = platform::TakeLanguageOption(args);
  std::string error = platform::ApplyLanguage(lang, "", platform::SystemLanguage()).error;
  std::optional<sim::Options> options;
  if (error.empty()) options = sim::ParseOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "%s\n%s", error.c_str(), sim::Usage().c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(sim::Usage().c_str(), stdout);
    return 0;
  }

  platform::CloseRequest quit;
  if (!quit.Valid()) {
    std::fprintf(stderr, "%s\n", platform::ErrorText(platform::LastError()).c_str());
    return 1;
  }

  sim::SensorSim sensor(sim::SensorsOnLine(*options));
  sensor.StartLine(sim::LineOf(*options));
  try {
    if (options->network)
      sensor.StartOnNetwork(*options->network, options->network_port);
    else if (options->device.empty())
      sensor.Start();
    else
      sensor.StartOnDevice(options->device);
    if (!options->link.empty() && !platform::MakeSymlink(sensor.DevicePath(), options->link))
      RaiseLastLogError();
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::printf("%s\n", sensor.DevicePath().c_str());
  std::fflush(stdout);

  if (options->vanish_after == 0) {
    platform::WaitHandle(quit.Requested().Handle(), platform::kInfinite);
  } else {
    // Gone only once the next request comes: the last reply has been taken
    // off the line by then, where closing the terminal at once could flush it
    // unread and make the adapter vanish a reply too early.
    constexpr int kLookMs = 10;
    const auto replies = static_cast<uint64_t>(options->vanish_after);
    while (platform::WaitHandle(quit.Requested().Handle(), kLookMs) != 0 &&
           sensor.GetCounters().replies < replies) {
    }
    sensor.SetFault(sim::Fault::kSilent);
    while (platform::WaitHandle(quit.Requested().Handle(), kLookMs) != 0 &&
           sensor.GetCounters().requests <= replies) {
    }
  }
  sensor.Stop();
  if (!options->link.empty()) platform::RemoveSymlink(options->link);
  return 0;
}
