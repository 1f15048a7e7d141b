#pragma once
// "Пуск": read everything at address 0, re-address the sensor, make it store
// its settings and restart, and read the address back.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/readings.h"
#include "app/value_text.h"

class TModbus;

// Called once per row as soon as its value is known, in row order; the text
// of kRowNewAddr is empty when the sensor did not answer at its new address.
using TRowSink = std::function<void(TRow row, const std::string& text)>;

// Sets the link's address to 0 and, on its port opened for the sequence
// (WithOpenPort): reads the five values, writes new_address, stores the
// settings, restarts the sensor (a failure of the restart is dropped) and
// reads the address back at new_address (ReadAddressBack). Any other failure
// is raised and ends the sequence; the rows reported so far stand. The port
// name is the caller's. Afterwards the link's address is new_address when the
// read-back began, else 0.
TReadings RunStartSequence(TModbus& link, uint8_t new_address, const TRowSink& row);
// The same into readings, which keep the values read so far when a failure
// ends the sequence.
void RunStartSequence(TModbus& link, uint8_t new_address, const TRowSink& row, TReadings& readings);

// The read-back on the link's open port at the link's address: up to ten
// attempts one after another, without a pause of their own, their failures
// dropped; none after ten failures. A signalled stop event of the link is
// never dropped: it ends the attempts at once with its failure.
std::optional<uint8_t> ReadAddressBack(TModbus& link);
