// Arbitrary bytes from an RFC 2217 server: the Telnet decoder (data, option
// requests, subnegotiations) through a receive and a purge, as the link
// meets them. Every byte is queued before the transport reads, and nothing
// waits: the receive ends when the queue is empty.

#include <array>
#include <cstddef>
#include <cstdint>

#include "device/stream_transport.h"
#include "fuzz_peer.h"
#include "log/log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (Log) Log->SetLevel(llNone);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto [ours, peer] = FuzzConnection();
  if (size > 0 &&
      peer->Write(data, size, platform::kInvalidHandle, 1000) != platform::TransferResult::kDone)
    return 0;
  const auto transport = MakeTelnetTransport(std::move(ours), platform::kInvalidHandle, 1);
  std::array<uint8_t, 2048> reply{};
  size_t count = 0;
  const auto result =
      transport->Receive(reply.data(), reply.size(), count, platform::kInvalidHandle, 0, 20);
  // Data bytes come out of the input: never more of them than went in.
  if (result == platform::TransferResult::kDone && count > size) __builtin_trap();
  (void)transport->Purge();
  return 0;
}
