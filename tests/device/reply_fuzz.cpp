// Arbitrary bytes on the reply path: the reply check and every read command's
// decoding. Input: the slave address, then the reply.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "device/modbus.h"
#include "log/log.h"
#include "platform/failure.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Failures are expected by the thousand; the log file need not hear of them.
  if (Log) Log->SetLevel(llNone);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TModbus link;
  if (size == 0) return 0;
  link.SetAddress(data[0]);
  // An exact copy, so that reading one byte too far is caught.
  const std::vector<uint8_t> reply(data + 1, data + size);
  const auto length = static_cast<int32_t>(reply.size());
  (void)TModbus::HexDump(reply.data(), length);
  bool accepted = true;
  try {
    link.CheckReply(reply.data(), length);
  } catch (const Exception&) {
    accepted = false;
  }
  if (accepted && TModbus::Crc16(reply.data(), length) != 0) __builtin_trap();
  const auto unsigned_length = static_cast<uint32_t>(reply.size());
  try {
    (void)link.DecodeFloat(reply.data(), unsigned_length);
  } catch (const Exception&) {
  }
  try {
    (void)link.DecodeVer(reply.data(), unsigned_length);
  } catch (const Exception&) {
  }
  try {
    (void)link.DecodeSN(reply.data(), unsigned_length);
  } catch (const Exception&) {
  }
  try {
    (void)link.DecodeAddr(reply.data(), unsigned_length);
  } catch (const Exception&) {
  }
  return 0;
}
