// Arbitrary bytes from a Modbus TCP gateway after one request: the MBAP
// decoder, the late answers it passes over and the RTU frame it hands the
// link. Every byte is queued before the transport reads; nothing waits.

#include <array>
#include <cstddef>
#include <cstdint>

#include "device/modbus.h"
#include "device/stream_transport.h"
#include "fuzz_peer.h"
#include "log/log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (Log) Log->SetLevel(llNone);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto [ours, peer] = FuzzConnection();
  const auto transport = MakeModbusTcpTransport(std::move(ours), platform::kInvalidHandle, 1);
  // ReadAddr at address 5: transaction 1, unit 5.
  const uint8_t request[] = {0x05, 0x03, 0x00, 0x18, 0x00, 0x01, 0x04, 0x48};
  if (transport->Send(request, sizeof request, platform::kInvalidHandle, 1000) !=
      platform::TransferResult::kDone)
    return 0;
  if (size > 0 &&
      peer->Write(data, size, platform::kInvalidHandle, 1000) != platform::TransferResult::kDone)
    return 0;
  std::array<uint8_t, TModbus::kReplyBufferSize> reply{};
  // The link takes a reply in pieces at times: a byte, then the rest.
  for (const size_t piece : {size_t{1}, reply.size()}) {
    size_t count = 0;
    const auto result =
        transport->Receive(reply.data(), piece, count, platform::kInvalidHandle, 0, 20);
    if (result != platform::TransferResult::kDone) break;
    if (count > piece) __builtin_trap();
  }
  (void)transport->Purge();
  return 0;
}
