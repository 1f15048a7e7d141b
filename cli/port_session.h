#pragma once
// One operation on an open port: the port is opened for it and closed on every path.

#include "device/modbus.h"
#include "log/failure.h"

template <typename F>
void WithOpenPort(TModbus& modbus, F&& operation) {
  modbus.Open();
  try {
    operation();
  } catch (const Exception&) {
    try {
      modbus.Close();
    } catch (const Exception&) {
      // Logged by the link; the failure already on its way is the one reported.
    }
    throw;
  }
  modbus.Close();
}
