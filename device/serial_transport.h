#pragma once
// The transport of a real line: a serial port.

#include "device/transport.h"

// Opens the serial port at path; null with LastError() on failure.
std::unique_ptr<ITransport> OpenSerialTransport(const std::string& path);
