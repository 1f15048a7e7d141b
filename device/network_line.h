#pragma once
// Port names that reach the sensor over a network instead of a serial port:
//   tcp://HOST:PORT        the RTU frames as raw bytes over TCP
//   rfc2217://HOST:PORT    the same over Telnet, the PC setting the remote line
//   mbtcp://HOST[:PORT]    a Modbus TCP gateway (port 502 unless given)
// HOST is a name, an IPv4 address or an IPv6 address in brackets. An optional
// "?silence=MS" (1 to 10000) sets how long a reply that cannot tell its own
// length may pause before it counts as ended (50 ms unless set).

#include <cstdint>
#include <optional>
#include <string>

struct NetworkLine {
  enum class Kind { kRawTcp, kRfc2217, kModbusTcp };
  Kind kind = Kind::kRawTcp;
  std::string host;  // without the brackets of an IPv6 address
  uint16_t port = 0;
  int silence_ms = 50;
};

inline constexpr uint16_t kModbusTcpPort = 502;

// Whether name begins with the scheme of a network line (any case), well formed or not.
bool IsNetworkLine(const std::string& name);
// The parts of a network line; nullopt when name is none or is malformed.
std::optional<NetworkLine> ParseNetworkLine(const std::string& name);
// "HOST:PORT" as the line names them, for messages.
std::string HostAndPort(const std::string& name);
