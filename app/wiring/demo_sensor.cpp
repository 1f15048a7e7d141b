/*
 * Starts a drifting simulated sensor in process and makes its opener the default for every link
 * made after this call.
 */
#include "app/wiring/demo_sensor.h"

#include "device/modbus.h"

std::unique_ptr<sim::SensorSim> StartDemoSensor() {
  sim::SensorConfig config;
  config.drift = true;
  auto sensor = std::make_unique<sim::SensorSim>(config);
  sensor->StartInProcess();
  TModbus::SetDefaultTransportOpener(sensor->Opener());
  return sensor;
}
