#pragma once
// A simulated KRT-N56 sensor: a Modbus RTU slave on its own thread, serving
// the sensor's register map on an in-process wire, or (POSIX) on a
// pseudo-terminal of its own or a real line.
// For tests, the demo mode and users without hardware. The line may carry
// several sensors; the one-sensor calls below act on the first of them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/transport.h"
#include "sim/bus.h"
#include "sim/sensor_config.h"

namespace sim {

class SensorLine;
struct Wire;

// How a sensor is served on the network (see StartOnNetwork).
enum class NetworkMode { kRawTcp, kRfc2217, kModbusTcp };

class SensorSim {
 public:
  explicit SensorSim(SensorConfig config = {});
  // Several sensors on one line, each with its own values and address.
  explicit SensorSim(const std::vector<SensorConfig>& sensors);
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
  // The same on a TCP port of 127.0.0.1 (0: a free one), one connection at a
  // time: raw RTU bytes, Telnet with the COM-PORT-OPTION (each setting taken
  // as asked), or a Modbus TCP gateway; DevicePath() is the port name to open
  // ("tcp://127.0.0.1:N"). POSIX only; raises Exception (logged) on failure.
  void StartOnNetwork(NetworkMode mode, uint16_t port);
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
  // The line's echo of what the master sends (SensorConfig::echo), from now on.
  void SetEcho(bool echo, int pause_ms = 0);
  // The line's timing (SensorConfig::wire_timing), from the next Start...().
  void SetWireTiming(bool on, int turnaround_ms);
  // Leaves n requests unanswered, from now on or once it has answered
  // `after` more: a sensor that fails part-way through a series of reads.
  void IgnoreNext(int n, int after = 0);

  // The address it answers now (besides 0), and the one written but not yet in
  // force; 0 when no sensor is plugged in.
  uint8_t Address() const;
  uint8_t PendingAddress() const;
  // True from the restart command until the sensor is back.
  bool Restarting() const;
  Counters GetCounters() const;
  // The frames with a valid CRC it has seen, addressed to it or not: the
  // latest kHeardFrames.
  std::vector<std::vector<uint8_t>> Requests() const;
  void ClearRequests();

  // The line: safe from any thread, also while it runs.
  // Plugs in one more sensor, answering at config.address from now on.
  void Plug(const SensorConfig& config);
  // Unplugs the first sensor answering at address; false when there is none.
  bool Unplug(uint8_t address);
  // Presents plan.count fresh sensors one after another (see LinePlan).
  void StartLine(const LinePlan& plan);
  // Every sensor on the line now, the first plugged in first.
  std::vector<SensorState> Sensors() const;

 private:
  class Impl;
  void Serve(std::unique_ptr<SensorLine> line, std::string device_path);

  std::unique_ptr<Impl> impl_;
  std::shared_ptr<Wire> wire_;
  std::string device_path_;
};

}  // namespace sim
