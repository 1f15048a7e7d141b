#pragma once
// How a request's PDU travels on each kind of line, and where a reply's parts
// are: RTU (address, PDU, CRC) on serial, tcp:// and rfc2217:// lines; MBAP
// (transaction, protocol, length, unit, PDU; no CRC) on mbtcp:// lines.
// Nothing here fails.

#include <cstddef>
#include <cstdint>
#include <vector>

enum class TFraming { kRtu, kMbap };

inline constexpr size_t kMbapHeader = 7;  // transaction, protocol, length (2 bytes each), unit

// The request as it goes on the line; transaction only for MBAP.
std::vector<uint8_t> FrameRequest(TFraming framing, uint8_t address, uint16_t transaction,
                                  const uint8_t* pdu, size_t pdu_length);

// How long a reply that begins with these count bytes is by its own header;
// 0 while that cannot be told (too few bytes, an unknown function).
size_t RtuFrameLength(const uint8_t* frame, size_t count);
size_t MbapFrameLength(const uint8_t* adu, size_t count);

// Whether adu is a whole MBAP frame that answers one of the last few requests
// before transaction: late, to be passed over.
bool MbapLateAnswer(const uint8_t* adu, size_t count, uint16_t transaction);

// The PDU of a reply of length bytes (length at least the framing's minimum).
struct TPduView {
  const uint8_t* data;
  size_t length;
};
TPduView PduOf(TFraming framing, const uint8_t* reply, size_t length);
