#pragma once
// A loopback connection for the fuzzers of the network transports: the
// transport's end and the peer's, which writes the input. Aborts when the
// loopback cannot be had: no input could be tried.

#include <cstdlib>
#include <memory>
#include <utility>

#include "platform/socket.h"

inline std::pair<std::unique_ptr<platform::Socket>, std::unique_ptr<platform::Socket>>
FuzzConnection() {
  static const auto listener = platform::Listener::Listen(0);
  if (!listener) std::abort();
  auto ours =
      platform::Socket::Connect("127.0.0.1", listener->Port(), platform::kInvalidHandle, 1000);
  auto peer = ours ? listener->Accept(platform::kInvalidHandle, 1000) : nullptr;
  if (!peer) std::abort();
  return {std::move(ours), std::move(peer)};
}
