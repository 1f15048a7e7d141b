#pragma once
// Whether every control's text shows whole, judged once for both toolkits: a
// toolkit measures each control (its text in its own font, what it draws
// beside the text, the room it has) and this rule names those that cut their
// text. Nothing here can fail.

#include <span>
#include <string>

// One control's text as its toolkit measured it, in pixels.
struct TTextExtent {
  std::string name;  // which control: its object name, or its class and id
  std::string text;  // as the user would read it (UTF-8)
  // The text as drawn in the control's font; a text the control breaks into
  // lines measured at the control's width (then wider only for a word too long).
  int text_width = 0, text_height = 0;
  // What the control draws beside the text: a check box's box and its gap, a
  // button's frame and margins, a header's margins.
  int chrome_width = 0, chrome_height = 0;
  // The room the control has.
  int width = 0, height = 0;
};

// The controls whose text does not fit, a line each ending in a newline: the
// name, the text, the size it needs and the size it has. Empty when every text
// shows whole.
std::string CutTexts(std::span<const TTextExtent> extents);
