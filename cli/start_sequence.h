#pragma once
// The window's "Пуск" sequence for the command line.

#include <cstdint>
#include <functional>
#include <string>

class TModbus;

// Called once per grid row as it is known: its caption and value text (empty
// when the value was not read).
using RowSink = std::function<void(const std::string& caption, const std::string& value)>;

// Reads the five values at address 0, gives the sensor new_address, stores,
// restarts (its failure dropped) and reads the address back at new_address (up to
// ten attempts, failures dropped). Opens the port and closes it on every path;
// other failures are raised. The port name and port map are set by the caller.
void RunStartSequence(TModbus& modbus, uint8_t new_address, const RowSink& row);
