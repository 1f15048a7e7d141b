#pragma once
// The link's transport over an in-process wire to the simulated sensor: no
// device at all, the same timing rules as a serial port.

#include <memory>

#include "device/transport.h"
#include "sim/wire.h"

namespace sim {

// The master's end of wire.
std::unique_ptr<ITransport> OpenWireTransport(std::shared_ptr<Wire> wire);

}  // namespace sim
