/*
 * Computes the Modbus RTU CRC-16 (start 0xFFFF, reflected polynomial 0xA001) and appends it low
 * byte first. A frame checked with its own CRC included gives zero.
 */
#include "sim/rtu.h"

namespace sim {

uint16_t Crc16(const uint8_t* data, size_t count) {
  uint16_t crc = 0xFFFF;
  for (size_t i = 0; i < count; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

void AppendCrc(Frame& frame) {
  const uint16_t crc = Crc16(frame.data(), frame.size());
  frame.push_back(static_cast<uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<uint8_t>(crc >> 8));
}

bool CrcValid(const Frame& frame) {
  return frame.size() >= 4 && Crc16(frame.data(), frame.size()) == 0;
}

Frame ExceptionReply(uint8_t address, uint8_t function, uint8_t code) {
  // An exception reply sets the function code's high bit.
  Frame reply{address, static_cast<uint8_t>(function | 0x80), code};
  AppendCrc(reply);
  return reply;
}

}  // namespace sim
