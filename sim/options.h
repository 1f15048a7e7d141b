#pragma once
// The simulator's command line.

#include <optional>
#include <string>
#include <vector>

#include "sim/sensor_sim.h"

namespace sim {

struct Options {
  SensorConfig config;             // the first sensor; the others are made like it
  std::vector<uint8_t> addresses;  // one sensor per --addr; none: one at config.address
  int line = 0;                    // --line N: N fresh sensors one after another
  int plug_ms = 500;
  std::string device;                  // serve this terminal instead of a pseudo-terminal
  std::string link;                    // a symbolic link to the served terminal
  int vanish_after = 0;                // end once this many replies went out (0: never)
  std::optional<NetworkMode> network;  // serve a TCP port instead of a terminal
  uint16_t network_port = 0;
  int lines = 0;  // how many of --device, --tcp, --rfc2217, --mbtcp were given
  bool help = false;
};

// nullopt with error set when the command line is not valid.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);
std::string Usage();

// The sensors on the line from the start: the k-th --addr gets NthSensor(config, k).
std::vector<SensorConfig> SensorsOnLine(const Options& options);
// What --line asks for; count 0 without it.
LinePlan LineOf(const Options& options);

}  // namespace sim
