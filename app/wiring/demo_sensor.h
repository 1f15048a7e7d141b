#pragma once
// The window's demo mode: a simulated sensor in process behind every port
// name, so that every operation and the monitor work without a device.
// Raises Exception (logged) when the sensor's line cannot be made.

#include <memory>

#include "sim/sensor_sim.h"

// The sensor drifts, so the monitor shows a live trace. Keep it until the
// window is gone: the window may still talk to it while closing.
std::unique_ptr<sim::SensorSim> StartDemoSensor();
