#pragma once
// The one receive of every transport: bytes until the reply is complete by
// its own length (where the line can tell), the buffer is full, or the line
// has been silent for silence_ms after the last byte. A transport gives only
// its wait (ReadSome). No complete reply within timeout_ms is kTimeout with
// count 0 (the bytes are dropped), also while the line keeps sending; any
// other result of the wait is passed on.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "device/transport.h"

using ReceiveClock = std::chrono::steady_clock;

// Waits until the deadline at most for bytes and takes what came: kDone with
// count bytes (0 when what came carried no data), kTimeout when nothing came.
using ReadSome = std::function<TransportResult(uint8_t* buffer, size_t size, size_t& count,
                                               ReceiveClock::time_point deadline)>;
// Whether the reply is whole with the count bytes in buffer.
using ReplyComplete = std::function<bool(const uint8_t* buffer, size_t count)>;

TransportResult ReceiveUntilQuiet(const ReadSome& read_some, uint8_t* buffer, size_t size,
                                  size_t& count, int timeout_ms, int silence_ms,
                                  const ReplyComplete& complete = {});

// The milliseconds left until deadline, rounded up, at least 0: for waits that take a time-out.
int MsUntil(ReceiveClock::time_point deadline);
