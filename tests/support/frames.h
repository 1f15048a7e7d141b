#pragma once
// Frames as the tests write them.

#include <cstdint>
#include <vector>

#include "device/modbus.h"

using Bytes = std::vector<uint8_t>;

// frame with its CRC appended, low byte first.
inline Bytes WithCrc(Bytes frame) {
  const uint16_t crc = TModbus::Crc16(frame.data(), static_cast<int32_t>(frame.size()));
  frame.push_back(crc & 0xFF);
  frame.push_back(crc >> 8);
  return frame;
}
