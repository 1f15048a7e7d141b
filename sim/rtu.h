#pragma once
// Modbus RTU framing as the simulated sensor sees it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

using Frame = std::vector<uint8_t>;

// CRC-16/MODBUS of the first count bytes.
uint16_t Crc16(const uint8_t* data, size_t count);
// Appends the CRC, low byte first.
void AppendCrc(Frame& frame);
// At least address, function and CRC, and the CRC over the whole frame is 0.
bool CrcValid(const Frame& frame);

// Modbus exception codes.
inline constexpr uint8_t kIllegalFunction = 0x01;
inline constexpr uint8_t kIllegalDataAddress = 0x02;
inline constexpr uint8_t kIllegalDataValue = 0x03;
inline constexpr uint8_t kDeviceFailure = 0x04;

// address, function | 0x80, code, CRC.
Frame ExceptionReply(uint8_t address, uint8_t function, uint8_t code);

}  // namespace sim
