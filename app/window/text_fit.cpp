/*
 * Lists each control whose text plus chrome exceeds its room either way, e.g. 80 + 20 = 100 wide
 * in a 96-wide button.
 */
#include "app/window/text_fit.h"

#include <fmt/format.h>

std::string CutTexts(std::span<const TTextExtent> extents) {
  std::string cut;
  for (const TTextExtent& e : extents) {
    const int need_width = e.text_width + e.chrome_width;
    const int need_height = e.text_height + e.chrome_height;
    if (need_width <= e.width && need_height <= e.height) continue;
    cut += fmt::format("{} \"{}\": needs {}x{}, has {}x{}\n", e.name, e.text, need_width,
                       need_height, e.width, e.height);
  }
  return cut;
}
