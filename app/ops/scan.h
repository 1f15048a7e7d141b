#pragma once
// A bus scan: which addresses a sensor answers, with its serial number and
// version (and, when asked, its displacement and temperature).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TModbus;

// The wait that follows the line's own timing (TReplyWait).
inline constexpr uint32_t kAutoWait = 0;

struct TScanRange {
  uint8_t from = 1;
  uint8_t to = 247;
  uint32_t wait_ms = kAutoWait;  // the time a reply has to begin at each address
  bool readings = false;         // read L and T of each sensor found too
};

struct TScanFind {
  uint8_t address = 0;
  int32_t serial_number = 0;
  uint16_t version = 0;
  double l = 0;  // with TScanRange::readings only
  double t = 0;
};

// What one address gave: a sensor, nothing (a time-out), the replies of
// several sensors at once (collision), or a failure: an answer that is no
// sensor's.
struct TScanStep {
  uint8_t address = 0;
  std::optional<TScanFind> found;
  bool collision = false;  // several sensors have this address
  std::string failure;     // empty for a collision: it is a finding, not a failure
  bool again = false;      // an address asked once more after its late reply
};

// On the link's port, opened for the scan and closed after: reads the address
// register at each address of the range in turn (never 0, which every sensor
// answers), and at an address that answers the serial number and version. The
// wait is the time a reply has to begin; kAutoWait makes it follow the line
// (a Modbus TCP gateway, which answers for its sensors on its own schedule,
// gets kGatewayWaitMs). A reply that began is read to its end, and after a
// broken one the line is drained until it is quiet. A reply that comes late,
// just after its own wait, during a later address's or after the last one,
// names its address: that address is asked once more with kLateWaitMs, so a
// sensor slower than the wait is found all the same. A reply spoiled by
// several senders is reported as their collision; a gateway that drops such
// replies (mbtcp://) shows them as silence. Time-outs are logged at llDebug, every other failure
// as always. step is called after each address, and again for an address
// asked once more that gave something. The link's stop event and the port's
// own failures end the scan with their failure; a port that cannot be opened
// is raised. The link's address is left at the last one tried.
std::vector<TScanFind> ScanBus(TModbus& link, const TScanRange& range,
                               const std::function<void(const TScanStep&)>& step);

// The wait of a late sensor's second chance, and of every read from a sensor
// that has answered: a Modbus master's customary reply time-out.
inline constexpr uint32_t kLateWaitMs = 1000;
inline constexpr uint32_t kGatewayWaitMs = 100;
