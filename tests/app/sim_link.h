#pragma once
// The link both front ends make, without a settings file, every port name on
// the simulated sensor in process.

#include <memory>
#include <string>

#include "app/wiring/startup.h"
#include "device/modbus.h"
#include "sim/sensor_sim.h"

inline std::unique_ptr<TModbus> SimLink(const sim::SensorSim& sensor,
                                        const std::string& port = "COM1") {
  auto link = MakeLink("/nonexistent/krt-n56-setup.ini");
  link->SetTransportOpener(sensor.Opener());
  link->SetPortName(port);
  return link;
}
