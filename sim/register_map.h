#pragma once
// The sensor's registers and what function codes 3 and 16 do with them; no
// timing, no faults, no I/O.

#include <cstdint>
#include <optional>

#include "sim/rtu.h"

namespace sim {

struct Registers {
  float displacement = 0;     // 2-3
  float temperature = 0;      // 4-5
  uint16_t version = 0;       // 20
  int32_t serial_number = 0;  // 22-23
  uint8_t address = 1;        // 24, as written; in force after store and restart
  uint8_t stored_address = 1;
};

inline constexpr uint16_t kRegL = 2;
inline constexpr uint16_t kRegT = 4;
inline constexpr uint16_t kRegVersion = 20;
inline constexpr uint16_t kRegSerial = 22;
inline constexpr uint16_t kRegAddress = 24;
inline constexpr uint16_t kRegStore = 60;
inline constexpr uint16_t kRegRestart = 61;

struct Outcome {
  // The reply frame (with address and CRC); none for the restart command.
  std::optional<Frame> reply;
  bool restart = false;  // the sensor goes off now
};

// Carries out one request with a valid CRC addressed to this sensor (the reply
// carries the request's address, 0 included). Updates regs for the writes.
Outcome Execute(Registers& regs, const Frame& request);

}  // namespace sim
