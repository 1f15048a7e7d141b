// The address keys, without a window.

#include <gtest/gtest.h>

#include "ui/qt/address_keys.h"

// The cases read the middle value as the keycode. On xcb and wayland, keycode 58 gives kUp and 57
// gives kDown whatever the layout's letter, and another keycode (36) outweighs the letter m. With
// keycode 0, or on offscreen where keycodes count for nothing, the letter in the first or last
// value decides.
TEST(AddressKeys, ActByPhysicalKeyOrLetter) {
  using K = TAddressKey;
  struct Case {
    const char* what;
    TKeyPress press;
    const char* platform;
    K want;
  } cases[] = {
      {"xcb M keycode, Latin layout", {0x4d, 58, 0x6d}, "xcb", K::kUp},
      {"xcb N keycode, Latin layout", {0x4e, 57, 0x6e}, "xcb", K::kDown},
      {"xcb M keycode, Russian layout", {0x42c, 58, 0x6d8}, "xcb", K::kUp},
      {"xcb N keycode, Russian layout", {0x422, 57, 0x6d4}, "xcb", K::kDown},
      {"xcb M keycode, Greek layout", {0x39c, 58, 0x7ec}, "xcb", K::kUp},
      {"wayland M keycode", {0, 58, 0}, "wayland", K::kUp},
      {"xcb: another key with letter m is not M", {0x4d, 36, 0x6d}, "xcb", K::kNone},
      {"xcb synthetic without keycode: letter decides", {0x4e, 0, 0x6e}, "xcb", K::kDown},
      {"offscreen: keycode alone means nothing", {0, 58, 0}, "offscreen", K::kNone},
      {"keysym m", {0, 0, 0x6d}, "offscreen", K::kUp},
      {"keysym Cyrillic soft sign, capital", {0, 0, 0x6f8}, "offscreen", K::kUp},
      {"keysym Cyrillic te", {0, 0, 0x6d4}, "offscreen", K::kDown},
      {"Qt key M", {0x4d, 0, 0}, "offscreen", K::kUp},
      {"Qt key N", {0x4e, 0, 0}, "offscreen", K::kDown},
      {"Qt key soft sign", {0x42c, 0, 0}, "offscreen", K::kUp},
      {"Qt key te", {0x422, 0, 0}, "offscreen", K::kDown},
      {"Qt key K", {0x4b, 0, 0x6b}, "offscreen", K::kNone},
      {"Qt key b (sits on no address key)", {0x42, 0, 0}, "windows", K::kNone},
  };
  // Each mismatch names its case, so one failing press does not hide the others.
  for (const auto& c : cases) EXPECT_EQ(ClassifyAddressKey(c.press, c.platform), c.want) << c.what;
}
