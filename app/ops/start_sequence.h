#pragma once
// "Пуск": read everything at address 0, re-address the sensor, make it store
// its settings and restart, and read the address back.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/ops/read_row.h"
#include "app/text/value_text.h"

class TModbus;

// Called once per row as soon as its value is known, in row order; the text
// of kRowNewAddr is empty when the sensor did not answer at its new address.
using TRowSink = std::function<void(TRow row, const std::string& text)>;

// Sets the link's address to 0 and, on its port opened for the sequence
// (WithOpenPort): reads the five values, writes new_address, stores the
// settings, restarts the sensor (RestartSensor: the failures a restarting
// sensor leaves behind are dropped) and
// reads the address back at new_address (ReadAddressBack). Any other failure
// is raised and ends the sequence; the rows reported so far stand. The port
// name is the caller's. Afterwards the link's address is new_address when the
// read-back began, else 0.
// restart_budget_ms, when above 0, lets a slow sensor restart: see ReadAddressBack.
TReadings RunStartSequence(TModbus& link, uint8_t new_address, const TRowSink& row,
                           uint32_t restart_budget_ms = 0);
// The same into readings, which keep the values read so far, and whether the
// new address was sent, when a failure ends the sequence.
void RunStartSequence(TModbus& link, uint8_t new_address, const TRowSink& row, TReadings& readings,
                      uint32_t restart_budget_ms = 0);

// The read-back on the link's open port at the link's address: up to ten
// attempts one after another, without a pause of their own, their failures
// dropped; none after ten failures. With a budget, attempts go on after the
// ten, a little apart and their time-outs logged at llDebug only, until
// budget_ms have passed since the first. A signalled stop event of the link or a
// port that went away is never dropped: it ends the attempts at once with its
// failure.
std::optional<uint8_t> ReadAddressBack(TModbus& link, uint32_t budget_ms = 0);
