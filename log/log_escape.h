#pragma once
// Text from outside (port names, settings, bytes from the line) must never
// make a line the tool did not write: control characters and bytes that are
// not UTF-8 are written as escapes.

#include <string>
#include <string_view>

// Appends text to out with CR, LF and TAB as \r \n \t, every other control
// character (C0, DEL, C1) and every byte of an invalid UTF-8 sequence as \xNN.
// Valid UTF-8 and the backslash itself pass unchanged.
void AppendEscaped(std::string& out, std::string_view text);

// The same, as a text of its own: for strings from outside shown anywhere.
std::string Escaped(std::string_view text);
