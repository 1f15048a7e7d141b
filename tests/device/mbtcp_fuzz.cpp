// Arbitrary bytes from a Modbus TCP gateway after one request: the link's
// MBAP framing (the reply's end by its header, bytes beyond it kept apart),
// the late answers it passes over and the checks of what is left. Every byte
// is queued as the request goes out; nothing waits long.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "device/modbus.h"
#include "device/stream_transport.h"
#include "fuzz_peer.h"
#include "log/log.h"
#include "platform/failure.h"

namespace {

// A gateway's line whose answer is the input, sent as the request goes out.
class FuzzGateway : public StreamTransport {
 public:
  FuzzGateway(std::unique_ptr<platform::Socket> ours, std::unique_ptr<platform::Socket> peer,
              const uint8_t* data, size_t size)
      : StreamTransport(std::move(ours), platform::kInvalidHandle, 1, TFraming::kMbap),
        peer_(std::move(peer)),
        data_(data),
        size_(size) {}

  TransportResult Send(const uint8_t* data, size_t count, platform::NativeHandle stop,
                       int timeout_ms) override {
    const TransportResult sent = StreamTransport::Send(data, count, stop, timeout_ms);
    if (sent != TransportResult::kDone || size_ == 0) return sent;
    return peer_->Write(data_, size_, platform::kInvalidHandle, 1000);
  }

 private:
  std::unique_ptr<platform::Socket> peer_;
  const uint8_t* data_;
  size_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (Log) Log->SetLevel(llNone);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TModbus link;
  link.SetTransportOpener([&](const std::string&) {
    auto [ours, peer] = FuzzConnection();
    return std::make_unique<FuzzGateway>(std::move(ours), std::move(peer), data, size);
  });
  link.SetPortName("gateway");
  link.SetAddress(5);
  // Short: the input is queued at once, and what is incomplete ends the wait.
  link.SetReplyTimeout(5);
  try {
    link.Open();
    uint8_t address = 0;
    link.ReadAddr(address);  // transaction 1, unit 5
  } catch (const Exception&) {
  }
  if (link.GetReplyLength() > TModbus::kReplyBufferSize) __builtin_trap();
  try {
    link.Close();
  } catch (const Exception&) {
  }
  return 0;
}
