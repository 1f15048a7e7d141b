#pragma once
// What krt-n56-cli writes to stdout, and whether all of it arrived.

#include <string>

// Writes text and a line break to stdout at once; a failure is remembered and
// false returned: the reader has gone, and whatever follows would be lost too.
bool PrintLine(const std::string& text);
// A line on stderr, after what stdout holds so far.
void PrintProblem(const std::string& text);
// The last check of stdout; false when anything written to it was lost.
bool OutputDelivered();
// The OS error of the first write that failed.
int OutputError();
