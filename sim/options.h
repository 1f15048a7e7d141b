#pragma once
// The simulator's command line.

#include <optional>
#include <string>
#include <vector>

#include "sim/sensor_sim.h"

namespace sim {

struct Options {
  SensorConfig config;
  Fault fault = Fault::kNone;
  int ignore_after_restart = 0;
  std::string device;  // serve this terminal instead of a pseudo-terminal
  std::string link;    // a symbolic link to the served terminal
  bool help = false;
};

// nullopt with error set when the command line is not valid.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);
std::string Usage();

}  // namespace sim
