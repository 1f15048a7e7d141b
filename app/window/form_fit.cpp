#include "app/window/form_fit.h"

#include <algorithm>

#include "app/text/tr.h"

namespace {

// Whether a and b share some height: controls of one row.
bool SameRow(const TComponentLayout& a, const TComponentLayout& b) {
  return a.top < b.top + b.height && b.top < a.top + a.height;
}

}  // namespace

TComponentLayout LocalLayout(TComponent component) {
  TComponentLayout row = LayoutOf(component);
  if (*row.text) row.text = Tr(row.text);
  return row;
}

TSpan FitSpan(TComponent component, int needed) {
  const TComponentLayout& c = LayoutOf(component);
  if (needed <= c.width) return {c.left, c.width};
  int low = kFitMargin, high = kFormClientWidth - kFitMargin;
  for (const TComponentLayout& other : kFormLayout) {
    if (other.component == component || !SameRow(c, other)) continue;
    if (other.left >= c.left + c.width)
      high = std::min(high, other.left - kFitGap);
    else if (other.left + other.width <= c.left)
      low = std::max(low, other.left + other.width + kFitGap);
  }
  // Never narrower, nor further out, than the layout's own place.
  high = std::max(high, c.left + c.width);
  low = std::min(low, c.left);
  const int width = std::min(needed, high - low);
  return {std::min(c.left, high - width), width};
}
