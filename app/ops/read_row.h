#pragma once
// The read behind each row of the form: one value from the sensor, into
// TReadings, and its text.

#include <string>

#include "app/text/readings.h"

class TModbus;

// Reads the value of row on the link's open port, at the link's address, into
// readings and returns its text. kRowOldAddr and kRowNewAddr both read the
// address. Failures of the link are raised; readings then stays as it was.
std::string ReadRow(TModbus& link, TRow row, TReadings& readings);

// The text of one value alone, as a single-value operation shows it.
std::string ReadRowText(TModbus& link, TRow row);
