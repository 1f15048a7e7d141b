#include "device/frames.h"

#include <algorithm>

#include "device/modbus.h"

std::vector<uint8_t> FrameRequest(TFraming framing, uint8_t address, uint16_t transaction,
                                  const uint8_t* pdu, size_t pdu_length) {
  std::vector<uint8_t> frame;
  if (framing == TFraming::kMbap) {
    const size_t length = pdu_length + 1;
    frame = {static_cast<uint8_t>(transaction >> 8), static_cast<uint8_t>(transaction), 0,      0,
             static_cast<uint8_t>(length >> 8),      static_cast<uint8_t>(length),      address};
    frame.insert(frame.end(), pdu, pdu + pdu_length);
    return frame;
  }
  frame.push_back(address);
  frame.insert(frame.end(), pdu, pdu + pdu_length);
  const uint16_t crc = TModbus::Crc16(frame.data(), static_cast<int32_t>(frame.size()));
  frame.push_back(static_cast<uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<uint8_t>(crc >> 8));
  return frame;
}

size_t RtuFrameLength(const uint8_t* frame, size_t count) {
  if (count < 2) return 0;
  const uint8_t function = frame[1];
  if (function & 0x80) return 5;
  if (function == 16) return 8;
  if ((function == 3 || function == 4) && count >= 3) return size_t{frame[2]} + 5;
  return 0;
}

size_t MbapFrameLength(const uint8_t* adu, size_t count) {
  if (count < 6) return 0;
  return 6 + (size_t{adu[4]} << 8 | adu[5]);
}

bool MbapLateAnswer(const uint8_t* adu, size_t count, uint16_t transaction) {
  // How many requests back an answer may belong to and still be passed over.
  constexpr uint16_t kLateAnswers = 16;
  if (count <= kMbapHeader || MbapFrameLength(adu, count) != count || adu[2] != 0 || adu[3] != 0)
    return false;
  const auto behind = static_cast<uint16_t>(transaction - (adu[0] << 8 | adu[1]));
  return behind >= 1 && behind <= kLateAnswers;
}

TPduView PduOf(TFraming framing, const uint8_t* reply, size_t length) {
  if (framing == TFraming::kMbap) return {reply + kMbapHeader, length - kMbapHeader};
  return {reply + 1, length - 3};
}
