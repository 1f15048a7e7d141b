#pragma once
// A simulated KRT-N56 sensor: a Modbus RTU slave on its own thread, serving
// the sensor's register map on an in-process wire, or (POSIX) on a
// pseudo-terminal of its own or a real line.
// For tests, the demo mode and users without hardware.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/transport.h"

namespace sim {

class SensorLine;
struct Wire;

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
  // devices do, instead of waiting for the silence that ends a frame.
  bool answer_at_once = false;
};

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
};

struct Counters {
  uint64_t frames = 0;    // frames with a valid CRC, any address
  uint64_t requests = 0;  // of those, addressed to this sensor (own address or 0)
  uint64_t replies = 0;   // replies sent
  uint64_t dropped = 0;   // noise: a bad CRC, too short, or longer than any frame
  uint64_t restarts = 0;  // restart commands carried out
};

class SensorSim {
 public:
  explicit SensorSim(SensorConfig config = {});
  // Stops the thread; the pseudo-terminal goes with it.
  ~SensorSim();
  SensorSim(const SensorSim&) = delete;
  SensorSim& operator=(const SensorSim&) = delete;

  // Serves the in-process wire that Opener() connects to, on a thread of its own.
  void StartInProcess();
  // Creates a pseudo-terminal and serves it on a thread of its own (POSIX only).
  // Raises Exception (logged) when the terminal cannot be made.
  void Start();
  // The same on an existing terminal device, set raw 9600 8N1 (POSIX only).
  void StartOnDevice(const std::string& path);
  // Ends the thread; idempotent.
  void Stop();

  // The path for the master to open as its serial port; empty in process.
  const std::string& DevicePath() const { return device_path_; }
  // Opens the link's end of the in-process wire, whatever the path; usable at
  // any time, served once StartInProcess() ran.
  TransportOpener Opener() const;

  // Values and behaviour; safe from any thread, effective from the next request.
  void SetDisplacement(float value);
  void SetTemperature(float value);
  void SetVersion(uint16_t value);
  void SetSerialNumber(int32_t value);
  void SetRestartMs(int ms);
  void SetFault(Fault fault);
  void SetSplitPauseMs(int ms);
  void SetLateMs(int ms);
  // Leaves the first n requests after every later restart unanswered.
  void IgnoreAfterRestart(int n);
  // Leaves the next n requests unanswered, from now on.
  void IgnoreNext(int n);

  // The address it answers now (besides 0), and the one written but not yet in force.
  uint8_t Address() const;
  uint8_t PendingAddress() const;
  // True from the restart command until the sensor is back.
  bool Restarting() const;
  Counters GetCounters() const;
  // Every frame with a valid CRC it has seen, addressed to it or not.
  std::vector<std::vector<uint8_t>> Requests() const;
  void ClearRequests();

 private:
  class Impl;
  void Serve(std::unique_ptr<SensorLine> line, std::string device_path);

  std::unique_ptr<Impl> impl_;
  std::shared_ptr<Wire> wire_;
  std::string device_path_;
};

}  // namespace sim
