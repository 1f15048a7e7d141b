#pragma once
// What makes one simulated sensor: its values, its timing and how it misbehaves.

#include <cstdint>

namespace sim {

// How the sensor misbehaves; applies to every request addressed to it.
enum class Fault {
  kNone,
  kSilent,        // never answers
  kException,     // answers every request with exception 04 (device failure)
  kBadCrc,        // a reply with its CRC spoiled
  kWrongAddress,  // a reply from another address
  kSplitReply,    // the reply in two parts with split_pause_ms between them
  kLateReply,     // the reply after late_ms
  kGarbage,       // bytes that are no frame
  kFunction4,     // read replies carry function code 4
  // Answers that are well formed but not what was asked; the request is carried out.
  kWriteAsRead,    // a write answered as a read of the address register
  kWrongRegister,  // a write's reply names another register
  kOldAddress,     // the address register reads the address the sensor came with
};

struct SensorConfig {
  uint8_t address = 1;             // the stored bus address
  float displacement = 12.5f;      // registers 2-3, mm
  float temperature = 21.0f;       // registers 4-5, °C
  uint16_t version = 0x0102;       // register 20: major in the high byte
  int32_t serial_number = 123456;  // registers 22-23
  int restart_ms = 500;            // silence after the restart command
  int split_pause_ms = 60;         // Fault::kSplitReply: pause inside the reply
  int late_ms = 300;               // Fault::kLateReply: delay before the reply
  // Answer as soon as a request is complete by its length and CRC, as many
  // devices do, instead of waiting for the silence that ends a frame. A
  // property of the whole line: the first sensor's setting holds.
  bool answer_at_once = false;
  // The line hears itself, as a half-duplex adapter whose receiver stays on:
  // every byte the master sends comes back to it at once. With a pause, the
  // echo comes in two parts that far apart. Line properties, as above.
  bool echo = false;
  int echo_pause_ms = 0;
  // The line keeps the time of RS-485 at 9600 8N1 whatever carries it: each
  // byte takes its character time both ways, and a reply begins turnaround_ms
  // after the request's last byte (without answer_at_once, not before the
  // silence that ends the request). Line properties, as above, set when the
  // line starts.
  bool wire_timing = false;
  int turnaround_ms = 3;
  Fault fault = Fault::kNone;
  int ignore_after_restart = 0;  // requests left unanswered after each restart
  // Displacement and temperature move slowly around their values, as a target
  // held by hand and a warming sensor do (the demo mode's live trace).
  bool drift = false;
};

// The k-th sensor of a batch made like first (k = 0 is first itself): its own
// serial number and displacement, so a master can tell them apart.
SensorConfig NthSensor(SensorConfig first, int k);

struct Counters {
  uint64_t frames = 0;    // frames with a valid CRC, any address
  uint64_t requests = 0;  // of those, addressed to this sensor (own address or 0)
  uint64_t replies = 0;   // replies sent
  uint64_t dropped = 0;   // noise: a bad CRC, too short, or longer than any frame
  uint64_t restarts = 0;  // restart commands carried out
};

}  // namespace sim
