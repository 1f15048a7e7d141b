#pragma once
// The console of the command-line programs.

#include <string>
#include <vector>

namespace platform {

// Makes a console show the program's UTF-8 output as text; the bytes written
// to a pipe or a file stay as they are.
void UseUtf8Console();

// The arguments after the program's name, in UTF-8 whatever the system's code
// page: on Windows read again from the wide command line, as main() gets them
// in the ANSI code page, which may lack the letters of a file name.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

}  // namespace platform
