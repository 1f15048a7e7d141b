#pragma once
// The form's layout in the language of the run: each component's text
// translated, and where a control goes when that text needs more room than
// the layout gives (an English caption longer than the Russian it was drawn
// for). Both toolkits measure the text and place the control by FitSpan, so a
// caption that fits keeps the layout's own place; nothing here can fail.

#include "app/window/form_layout.h"

// Room kept between a grown control and its neighbours in a row, and from the
// form's edges, at 96 dots per inch. The gap is what a Russian label that grew
// to its text left before its spin edit, so the Russian form stays as drawn.
inline constexpr int kFitGap = 4;
inline constexpr int kFitMargin = 8;

// The layout's row of component with its text in the language of the run.
TComponentLayout LocalLayout(TComponent component);

struct TSpan {
  int left;
  int width;
};

// The span of component, at 96 dots per inch, when its text needs needed: the
// layout's own when that is enough; else wider, first to the right as far as
// the next control of its row (or the form's edge) leaves room, then to the
// left as far as the previous one leaves. A text wider still is cut.
TSpan FitSpan(TComponent component, int needed);
