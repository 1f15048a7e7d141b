#pragma once
// The turnaround a line has shown since its port was opened, as the link's
// health counts give it: the median, so that one slow sensor among quick ones
// moves nothing. Never fails.

#include <cstdint>
#include <optional>

class TModbus;

// From the request's last byte to the reply's first byte in, in microseconds;
// nullopt before the first reply. Behind a device server or gateway (tcp://,
// mbtcp://) the link does not know the far line's speed and counts from handing
// the request over; the request's 8 characters at the sensor's 9600 bit/s are
// taken off here.
std::optional<uint32_t> LineTurnaroundUs(const TModbus& link);
