/*
 * Builds request frames and measures reply frames for both framings. FrameRequest wraps a PDU
 * either in an MBAP header or in the address plus a CRC. The length functions tell a receiver how
 * many bytes to wait for from the header bytes seen so far. MbapLateAnswer spots answers to
 * earlier transactions, and PduOf strips the framing from a reply.
 */
#include "device/frames.h"

#include <algorithm>
#include <iterator>

#include "device/modbus.h"

std::vector<uint8_t> FrameRequest(TFraming framing, uint8_t address, uint16_t transaction,
                                  const uint8_t* pdu, size_t pdu_length) {
  // Sized once and filled in place: GCC 12's hardened -O3 build takes an
  // insert behind a short start for an overrun.
  const bool mbap = framing == TFraming::kMbap;
  std::vector<uint8_t> frame(mbap ? 7 + pdu_length : 1 + pdu_length + 2);
  uint8_t* p = frame.data();
  if (mbap) {
    // The MBAP length counts the unit byte plus the PDU: a 5-byte PDU gives 6, sent as bytes 00
    // 06.
    const size_t length = pdu_length + 1;
    const uint8_t header[] = {
        static_cast<uint8_t>(transaction >> 8), static_cast<uint8_t>(transaction), 0,      0,
        static_cast<uint8_t>(length >> 8),      static_cast<uint8_t>(length),      address};
    p = std::copy(std::begin(header), std::end(header), p);
    std::copy(pdu, pdu + pdu_length, p);
    return frame;
  }
  *p++ = address;
  p = std::copy(pdu, pdu + pdu_length, p);
  // The CRC covers the address and the PDU and goes on the line low byte first.
  const uint16_t crc = TModbus::Crc16(frame.data(), static_cast<int32_t>(1 + pdu_length));
  p[0] = static_cast<uint8_t>(crc & 0xFF);
  p[1] = static_cast<uint8_t>(crc >> 8);
  return frame;
}

size_t RtuFrameLength(const uint8_t* frame, size_t count) {
  if (count < 2) return 0;
  const uint8_t function = frame[1];
  // An exception reply has five bytes: address, function, code and two CRC bytes.
  if (function & 0x80) return 5;
  // A write-multiple reply has eight bytes: address, function, two for the start, two for the
  // count and two CRC bytes.
  if (function == 16) return 8;
  // A read reply is its byte count at frame[2] plus address, function, count byte and CRC; for
  // example, 4 data bytes give 9.
  if ((function == 3 || function == 4) && count >= 3) return size_t{frame[2]} + 5;
  return 0;
}

size_t MbapFrameLength(const uint8_t* adu, size_t count) {
  if (count < 6) return 0;
  // Six header bytes plus the length field, which counts the unit byte and the PDU.
  return 6 + (size_t{adu[4]} << 8 | adu[5]);
}

bool MbapLateAnswer(const uint8_t* adu, size_t count, uint16_t transaction) {
  // How many requests back an answer may belong to and still be passed over.
  constexpr uint16_t kLateAnswers = 16;
  if (count <= kMbapHeader || MbapFrameLength(adu, count) != count || adu[2] != 0 || adu[3] != 0)
    return false;
  // The 16-bit difference wraps, so transaction 2 and an answer to 65535 give behind 3.
  const auto behind = static_cast<uint16_t>(transaction - (adu[0] << 8 | adu[1]));
  return behind >= 1 && behind <= kLateAnswers;
}

TPduView PduOf(TFraming framing, const uint8_t* reply, size_t length) {
  if (framing == TFraming::kMbap) return {reply + kMbapHeader, length - kMbapHeader};
  // RTU skips the address and leaves out the address and the two CRC bytes from the length.
  return {reply + 1, length - 3};
}
