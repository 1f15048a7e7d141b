#pragma once
// The texts of the grid's value cells and the port name, always with a full
// stop as decimal separator, whatever the locale says.

#include <cstdint>
#include <string>

std::string DisplacementText(double mm);       // "%.3f"
std::string TemperatureText(double celsius);   // "%.1f"
std::string VersionText(uint16_t version);     // "high.low"
std::string SerialNumberText(int32_t serial);  // "%d"
std::string AddressText(uint8_t address);      // "%d"
std::string PortNameOf(int32_t port);          // "COM%d"
