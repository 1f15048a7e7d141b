#include "app/store/cell_text.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr std::string_view kCutMark = "\xE2\x80\xA6";  // "…", one unit

// The length of the well-formed sequence at text[i], 0 when there is none;
// bad is then how many bytes the ill-formed one takes (its maximal part, so
// one U+FFFD stands for it). The second byte's range rules out overlong
// forms, surrogates and code points past U+10FFFF.
size_t Sequence(std::string_view text, size_t i, char32_t& code, size_t& bad) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t lead = byte(i);
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  size_t length = 0;
  uint8_t low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    bad = 1;
    return 0;
  }
  for (size_t k = 1; k < length; ++k) {
    const bool ok = i + k < text.size() && byte(i + k) >= (k == 1 ? low : 0x80) &&
                    byte(i + k) <= (k == 1 ? high : 0xBF);
    if (!ok) {
      bad = k;
      return 0;
    }
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  return length;
}

bool Dropped(char32_t code) {
  return (code < 0x20 && code != '\t' && code != '\n' && code != '\r') || code == 0xFFFE ||
         code == 0xFFFF;
}

}  // namespace

std::string CellText(std::string_view text, TCellTextChanges& changes) {
  std::string out;
  out.reserve(std::min(text.size(), 4 * kMaxCellText));
  size_t units = 0;
  size_t fits = std::string::npos;  // where the text ends when cut
  for (size_t i = 0; i < text.size();) {
    char32_t code = 0;
    size_t bad = 0;
    const size_t length = Sequence(text, i, code, bad);
    std::string_view piece;
    if (length == 0) {
      changes.bad_utf8 = true;
      piece = kReplacement;
      i += bad;
    } else {
      piece = text.substr(i, length);
      i += length;
      if (Dropped(code)) continue;
    }
    units += length == 4 ? 2 : 1;
    if (units > kMaxCellText - 1 && fits == std::string::npos) fits = out.size();
    if (units > kMaxCellText) {
      changes.cut = true;
      out.resize(fits);
      out += kCutMark;
      return out;
    }
    out += piece;
  }
  return out;
}

size_t TextWidth(std::string_view text) {
  return static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}
