#pragma once
// The console of the command-line programs.

namespace platform {

// Makes a console show the program's UTF-8 output as text; the bytes written
// to a pipe or a file stay as they are.
void UseUtf8Console();

}  // namespace platform
