// Where there are no pseudo-terminals, the sensor is outside: the simulator on
// another machine or under the Wine host, reached through a COM port.

#include "bench/link_timing.h"
#include "log/failure.h"

bool HasLocalPeers() {
  return false;
}

std::vector<NamedTimes> TimeNetworkPeers() {
  return {};
}

std::vector<NamedTimes> TimeWireTimedPeers() {
  return {TimeWireTimedInProcess()};
}

std::vector<double> TimeLocalPeers() {
  RaiseLogError("give the port of a simulated sensor, e.g. link_bench COM5");
}
