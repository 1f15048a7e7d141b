#pragma once
// The M and N keys raise and lower the address. They act by the physical key,
// as Windows virtual-key codes do, so a technician with the Russian layout
// active gets the same keys ("Ь" and "Т" sit on M and N).

#include <cstdint>
#include <string_view>

enum class TAddressKey { kNone, kUp, kDown };

struct TKeyPress {
  int key = 0;                      // Qt::Key
  uint32_t native_scan_code = 0;    // xcb and wayland: X keycode (evdev code + 8)
  uint32_t native_virtual_key = 0;  // xcb and wayland: X keysym
};

// On xcb and wayland a real key press carries its keycode, which names the
// physical key whatever the layout. Elsewhere, and for synthetic events without
// one, the keysym or Qt's key decides: Latin M/N or the Cyrillic letters on those keys.
TAddressKey ClassifyAddressKey(const TKeyPress& press, std::string_view platform_name);
