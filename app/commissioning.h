#pragma once
// "Пуск" as every front end runs it: the sequence, then its record in the
// commissioning journal, whatever came of it.

#include <cstdint>
#include <string>

#include "app/readings.h"
#include "app/start_sequence.h"

class TModbus;

// RunStartSequence on the link's port, then one record in the journal at
// journal_path: "ok", "no answer at new address" or the failure's text. The
// record's port is journal_port, or the link's port name when that is empty. A
// failure of the sequence is raised once the record is written; a journal that
// cannot be written never stops anything (WriteJournal), and *journal_written,
// when given, tells whether it was.
TReadings RunCommissioning(TModbus& link, uint8_t new_address, const TRowSink& row,
                           const std::string& journal_path, const std::string& journal_port = {},
                           bool* journal_written = nullptr);
