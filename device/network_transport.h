#pragma once
// The transports of network lines (see network_line.h): a TCP connection that
// lives as long as the port is open. How a reply's end is found: a serial
// line's 20 ms of silence cannot hold across a network, whose segments may
// pause longer between the parts of one reply. So a reply ends as soon as it
// is as long as its own header says (frames.h: an RTU frame by its function,
// an MBAP frame by its length field), and only when it cannot tell (noise, a
// reply cut short) after the line's silence limit (?silence=MS, 50 ms unless
// set). The caller's time limit for the whole reply holds as on a serial line.

#include <memory>
#include <string>

#include "device/transport.h"

// Connects to the network line named by path within a few seconds; stop ends
// the wait at once. Null with LastError() on failure: platform::InvalidAddressError()
// for a malformed name, platform::HostNotFoundError() for a host that does not resolve (a
// name under ".invalid" never goes to a resolver), the system's error else.
std::unique_ptr<ITransport> OpenNetworkTransport(const std::string& path,
                                                 platform::NativeHandle stop);

// How long the connection may take.
inline constexpr int kConnectTimeoutMs = 3000;
