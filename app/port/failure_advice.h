#pragma once
// What a user is told after a failure's own text: where it happened (the port,
// its device, the address) and one next step that fits it, chosen by the
// failure's kind and what the operation was doing, in the words of the front
// end that shows it. Nothing here fails.

#include <cstdint>
#include <optional>
#include <string>

#include "app/port/port_advice.h"
#include "device/port_map.h"
#include "platform/failure.h"

class TModbus;

// What the operation was doing when it failed, beyond the link's own state.
struct TFailureScene {
  TAdviceFace face = TAdviceFace::kCli;
  bool scan = false;  // many addresses asked in turn
  // "Пуск": the new address had gone out to the sensor before the failure.
  std::optional<uint8_t> sent_address;
};

enum class TNextStep {
  kNone,               // nothing to do but try again (the user stopped it)
  kPort,               // the port's own advice (PortAdvice)
  kAdapter,            // the adapter (the connection) took no bytes or failed a transfer
  kNoAnswer,           // power, wires, the port (the server's mode, the gateway), address 0
  kSeveralSensors,     // replies of several sensors collided
  kNoiseOrWiring,      // a spoiled reply from one sensor
  kFirmware,           // the sensor refused the register
  kReadAddressAtZero,  // "Пуск" ended after the new address was sent
};

// The step for a failure of kind at address; port_failed when the port could
// not be opened or went away (PortAdvice has something to say).
TNextStep NextStepOf(FailureKind kind, uint8_t address, const TFailureScene& scene,
                     bool port_failed);

// "COM3 (/dev/ttyUSB0)": the port and the device it leads to; a device path
// or a network line given as the port stands once.
std::string PortWithDevice(const FailureFacts& where);

// A failure's facts; for one raised away from the link (a stop during a wait,
// a file), the link's port and address as they stand.
FailureFacts FactsOf(const Exception& failure, const TModbus& link);

// "Порт COM3 (/dev/ttyUSB0), адрес 0." then the step's words for the kind of
// line the port leads to, one line; the port, address and the port's failure
// are where's, as the failure found them. device, when given, is what the
// port leads to instead of where's (the demo's simulated sensor).
std::string FailureAdvice(const FailureFacts& where, FailureKind kind, const TFailureScene& scene,
                          const std::string& device = {});

// The advice after each failure of a run that goes on through failures
// (readings again and again, sensor after sensor): once per kind of failure in
// a row, so that a hundred readings that time out get it once and a new kind
// of failure gets its own.
class TAdviceOnce {
 public:
  // FailureAdvice, or empty when the failure before was of the same kind.
  std::string After(const FailureFacts& where, FailureKind kind, const TFailureScene& scene);
  // A success in between: the next failure is advised again, whatever its kind.
  void Succeeded() { last_.reset(); }

 private:
  std::optional<FailureKind> last_;
};
