/*
 * Answers Modbus read-holding-registers and write-multiple-registers requests against a Registers
 * value. Execute dispatches on the function code. A read maps each register to one 16-bit word. A
 * write validates every register and value before changing anything, so a refused request leaves
 * the registers as they were. A write to the restart register produces no reply and reverts the
 * address to the one last stored.
 */
#include "sim/register_map.h"

#include <bit>

namespace sim {

namespace {

// The 16-bit value of a readable register, or none for an address the sensor lacks.
std::optional<uint16_t> ReadRegister(const Registers& regs, uint16_t reg) {
  // A 32-bit value goes out as two registers, high word first: displacement 12.5f has the bits
  // 0x41480000, read as 0x4148 at register 2 and 0x0000 at register 3.
  const uint32_t l = std::bit_cast<uint32_t>(regs.displacement);
  const uint32_t t = std::bit_cast<uint32_t>(regs.temperature);
  const uint32_t sn = static_cast<uint32_t>(regs.serial_number);
  switch (reg) {
    case kRegL:
      return static_cast<uint16_t>(l >> 16);
    case kRegL + 1:
      return static_cast<uint16_t>(l);
    case kRegT:
      return static_cast<uint16_t>(t >> 16);
    case kRegT + 1:
      return static_cast<uint16_t>(t);
    case kRegVersion:
      return regs.version;
    case kRegSerial:
      return static_cast<uint16_t>(sn >> 16);
    case kRegSerial + 1:
      return static_cast<uint16_t>(sn);
    case kRegAddress:
      return regs.address;
    case kRegStore:
    // Store and restart are commands and read as zero.
    case kRegRestart:
      return 0;
    default:
      return std::nullopt;
  }
}

uint16_t Word(const Frame& f, size_t at) {
  return static_cast<uint16_t>(f[at] << 8 | f[at + 1]);
}

Outcome ReadHolding(const Registers& regs, const Frame& req) {
  const uint8_t addr = req[0];
  // A read request is exactly address, function, start, count and CRC.
  if (req.size() != 8) return {ExceptionReply(addr, 3, kIllegalDataValue)};
  const uint16_t start = Word(req, 2);
  const uint16_t count = Word(req, 4);
  if (count < 1 || count > 125) return {ExceptionReply(addr, 3, kIllegalDataValue)};
  Frame reply{addr, 3, static_cast<uint8_t>(count * 2)};
  // Counting in 32 bits keeps the loop from wrapping: start 0xFFFF with count 2 reaches 0x10000,
  // which is refused instead of wrapping to register 0.
  for (uint32_t reg = start; reg < uint32_t{start} + count; ++reg) {
    const auto value =
        reg <= 0xFFFF ? ReadRegister(regs, static_cast<uint16_t>(reg)) : std::nullopt;
    if (!value) return {ExceptionReply(addr, 3, kIllegalDataAddress)};
    reply.push_back(static_cast<uint8_t>(*value >> 8));
    reply.push_back(static_cast<uint8_t>(*value));
  }
  AppendCrc(reply);
  return {reply};
}

Outcome WriteMultiple(Registers& regs, const Frame& req) {
  const uint8_t addr = req[0];
  if (req.size() < 11) return {ExceptionReply(addr, 16, kIllegalDataValue)};
  const uint16_t start = Word(req, 2);
  const uint16_t count = Word(req, 4);
  // The byte count must match the register count, and the frame length must be 9 + 2n: 7 header
  // bytes, n words and 2 CRC bytes.
  if (count < 1 || count > 123 || req[6] != count * 2 || req.size() != 9u + count * 2u)
    return {ExceptionReply(addr, 16, kIllegalDataValue)};
  // Check everything first: a refused request changes nothing.
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t reg = start + i;
    const uint16_t value = Word(req, 7 + i * 2);
    if (reg != kRegAddress && reg != kRegStore && reg != kRegRestart)
      return {ExceptionReply(addr, 16, kIllegalDataAddress)};
    // The address takes 1..255, while store and restart act only when written with 1.
    const bool ok = reg == kRegAddress ? value >= 1 && value <= 255 : value == 1;
    if (!ok) return {ExceptionReply(addr, 16, kIllegalDataValue)};
  }
  bool restart = false;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t reg = start + i;
    const uint16_t value = Word(req, 7 + i * 2);
    if (reg == kRegAddress) regs.address = static_cast<uint8_t>(value);
    // Store takes the address as written so far, so writing registers 24 and 60 in one request
    // stores the new address.
    if (reg == kRegStore) regs.stored_address = regs.address;
    if (reg == kRegRestart) restart = true;
  }
  if (restart) {
    // What was written but not stored is lost with the restart.
    regs.address = regs.stored_address;
    return {std::nullopt, true};
  }
  // The normal reply echoes the address, function, start and count.
  Frame reply(req.begin(), req.begin() + 6);
  AppendCrc(reply);
  return {reply};
}

}  // namespace

Outcome Execute(Registers& regs, const Frame& request) {
  switch (request[1]) {
    case 3:
      return ReadHolding(regs, request);
    case 16:
      return WriteMultiple(regs, request);
    default:
      // Any other function code is refused as illegal.
      return {ExceptionReply(request[0], request[1], kIllegalFunction)};
  }
}

}  // namespace sim
