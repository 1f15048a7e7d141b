#pragma once
// The turnaround a line has shown since its port was opened, as the link's
// health counts give it: the median, so that one slow sensor among quick ones
// moves nothing. Never fails.

#include <cstdint>
#include <optional>

class TModbus;

// From the request's last byte to the reply's first byte in, in microseconds;
// nullopt before the first reply. On a network line, whose far speed the link
// does not know, the counts keep the request's own time on the far wire: the
// wait grows by it, never falls short.
std::optional<uint32_t> LineTurnaroundUs(const TModbus& link);
