#include "app/port/port_session.h"

#include "device/modbus.h"

void WithOpenPort(TModbus& link, const std::function<void()>& operation) {
  link.Open();
  try {
    operation();
  } catch (...) {
    link.Close();  // raising here replaces the failure on its way
    throw;
  }
  link.Close();
}
