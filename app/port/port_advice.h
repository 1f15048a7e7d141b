#pragma once
// What to do about a port that could not be opened: the device and the next
// step, said after the failure's own text by every front end.

#include <string>

class TModbus;

// For a failure of the link's last Open, or a port that went away since: the
// device path and one line of advice. Empty when that Open succeeded and the
// port stayed, or it failed for another reason.
std::string PortAdvice(const TModbus& link);
