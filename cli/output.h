#pragma once
// What krt-n56-cli writes to stdout, and whether all of it arrived.

#include <string>

// Writes text and a line break to stdout at once; a failure is remembered.
void PrintLine(const std::string& text);
// The last check of stdout; false when anything written to it was lost.
bool OutputDelivered();
// The OS error of the first write that failed.
int OutputError();
