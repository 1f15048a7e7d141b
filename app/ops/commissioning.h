#pragma once
// "Пуск" as every front end runs it: the sequence, then its record in the
// commissioning journal, whatever came of it.

#include <cstdint>
#include <functional>
#include <string>

#include "app/ops/start_sequence.h"
#include "app/text/readings.h"

class TModbus;

// A journal record that could not be written: the failure's text
// (WriteJournal), for the front end to show where its user looks.
using TJournalFailure = std::function<void(const std::string& text)>;

// RunStartSequence on the link's port, then one record in the journal at
// journal_path: JournalResult (настроен, no answer, or another address read
// back) or the failure's text. The
// record's port is journal_port, or the link's port name when that is empty. A
// failure of the sequence is raised once the record is written; a journal that
// cannot be written never stops anything: it goes to journal_failed, before
// a failure of the sequence is raised. restart_budget_ms as for RunStartSequence.
TReadings RunCommissioning(TModbus& link, uint8_t new_address, const TRowSink& row,
                           const std::string& journal_path, const TJournalFailure& journal_failed,
                           uint32_t restart_budget_ms = 0, const std::string& journal_port = {});
// The same into readings, which keep what the sequence got to when a failure
// ends it (RunStartSequence); returns the record's result when the sequence
// ended without a failure (kJournalOk, kJournalNoAnswer, …).
std::string RunCommissioning(TModbus& link, uint8_t new_address, const TRowSink& row,
                             const std::string& journal_path, const TJournalFailure& journal_failed,
                             TReadings& readings, uint32_t restart_budget_ms = 0,
                             const std::string& journal_port = {});
