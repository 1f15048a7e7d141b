#pragma once
// A bus scan: which addresses a sensor answers, with its serial number and
// version.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TModbus;

struct TScanRange {
  uint8_t from = 1;
  uint8_t to = 247;
  uint32_t wait_ms = 100;  // the time a reply has to begin at each address
};

struct TScanFind {
  uint8_t address = 0;
  int32_t serial_number = 0;
  uint16_t version = 0;
};

// What one address gave: a sensor, nothing (a time-out), the replies of
// several sensors at once (collision), or a failure: an answer that is no
// sensor's.
struct TScanStep {
  uint8_t address = 0;
  std::optional<TScanFind> found;
  bool collision = false;  // several sensors have this address
  std::string failure;     // empty for a collision: it is a finding, not a failure
};

// On the link's port, opened for the scan and closed after: reads the address
// register at each address of the range in turn (never 0, which every sensor
// answers), and at an address that answers the serial number and version. The
// wait is the time a reply has to begin; a reply that began is read to its
// end, and after a broken one the line is drained until it is quiet. A reply
// spoiled by several senders is reported as their collision; a gateway that
// drops such replies (mbtcp://) shows them as silence. Time-outs are
// logged at llDebug, every other failure as always. step is called after each
// address. The link's stop event and the port's own failures end the scan
// with their failure; a port that cannot be opened is raised. The link's
// address is left at the last one tried.
std::vector<TScanFind> ScanBus(TModbus& link, const TScanRange& range,
                               const std::function<void(const TScanStep&)>& step);
