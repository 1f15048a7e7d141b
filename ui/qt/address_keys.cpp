#include "ui/qt/address_keys.h"

namespace {

// X keycodes of the M and N keys (Linux input codes 50 and 49, plus 8).
constexpr uint32_t kKeycodeM = 58;
constexpr uint32_t kKeycodeN = 57;

// X keysyms: Latin letters and the Cyrillic ones on the same keys, both cases.
constexpr uint32_t kSymsUp[] = {0x4d, 0x6d, 0x6d8, 0x6f8};    // M m ь Ь
constexpr uint32_t kSymsDown[] = {0x4e, 0x6e, 0x6d4, 0x6f4};  // N n т Т

// Qt keys: Qt::Key_M and Qt::Key_N, and the upper-case letters Ь (U+042C) and Т (U+0422).
constexpr int kQtUp[] = {0x4d, 0x42c};
constexpr int kQtDown[] = {0x4e, 0x422};

template <typename T, size_t N>
bool In(const T (&set)[N], T value) {
  for (T v : set)
    if (v == value) return true;
  return false;
}

}  // namespace

TAddressKey ClassifyAddressKey(const TKeyPress& press, std::string_view platform_name) {
  const bool x_keycodes = platform_name == "xcb" || platform_name == "wayland";
  if (x_keycodes && press.native_scan_code != 0) {
    if (press.native_scan_code == kKeycodeM) return TAddressKey::kUp;
    if (press.native_scan_code == kKeycodeN) return TAddressKey::kDown;
    return TAddressKey::kNone;
  }
  if (press.native_virtual_key != 0) {
    if (In(kSymsUp, press.native_virtual_key)) return TAddressKey::kUp;
    if (In(kSymsDown, press.native_virtual_key)) return TAddressKey::kDown;
  }
  if (In(kQtUp, press.key)) return TAddressKey::kUp;
  if (In(kQtDown, press.key)) return TAddressKey::kDown;
  return TAddressKey::kNone;
}
