#pragma once
// Texts as a workbook's cell may hold them, whatever a file gave: valid UTF-8,
// no control characters that XML refuses, no more than a cell holds.

#include <cstddef>
#include <string>
#include <string_view>

// What a cell holds at most, in UTF-16 units as the spreadsheets count.
inline constexpr size_t kMaxCellText = 32767;

struct TCellTextChanges {
  bool bad_utf8 = false;  // bytes that are no UTF-8 became U+FFFD
  bool cut = false;       // the text was longer than a cell holds
};

// text made fit for a cell: each ill-formed sequence becomes one U+FFFD,
// control characters other than tab, LF and CR (NUL among them) and the
// non-characters U+FFFE, U+FFFF are dropped, and a text longer than
// kMaxCellText is cut to end in "…" within it. changes says what happened.
std::string CellText(std::string_view text, TCellTextChanges& changes);

// Characters, not bytes, for the width of a column.
size_t TextWidth(std::string_view text);
