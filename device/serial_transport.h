#pragma once
// The transport of a real line: a serial port.

#include "device/transport.h"

#include "platform/serial_ports.h"

// Opens the serial port at path; null with LastError() on failure. A device
// that the system knows as a port with no UART behind it (a ttyS* the PC
// lists without having it) is refused with platform::NoUartError() before
// anything is sent, instead of a time-out later.
std::unique_ptr<ITransport> OpenSerialTransport(const std::string& path,
                                                const platform::SerialRoots& roots = {});
