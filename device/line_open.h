#pragma once
// Opening a line by its kind, as the port map names it (port_map.h): a serial
// port through the serial opener the link was given (the system's port, or
// the simulated sensor in demo mode and tests), a network line by its own
// transport (network_transport.h). Null with platform::LastError() on failure.

#include <memory>
#include <string>

#include "device/transport.h"
#include "platform/native_handle.h"

// The serial opener of every link made from now on; null restores the system's
// serial port. Set at start-up, before links are made.
void SetDefaultSerialOpener(TransportOpener opener);
TransportOpener DefaultSerialOpener();

// Opens device (a resolved path); stop ends a network line's connection wait at once.
std::unique_ptr<ITransport> OpenLine(const std::string& device, const TransportOpener& serial,
                                     platform::NativeHandle stop);
