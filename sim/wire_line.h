#pragma once
// The sensor's end of an in-process wire.

#include <memory>

#include "sim/sensor_line.h"
#include "sim/wire.h"

namespace sim {

std::unique_ptr<SensorLine> MakeWireLine(std::shared_ptr<Wire> wire);

}  // namespace sim
