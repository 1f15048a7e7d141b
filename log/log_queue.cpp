/*
 * Every operation takes Lock, so callers and the writer never see a half-appended line.
 */
#include "log/log_queue.h"

void TLogListL::Add(std::string_view line, bool flush) {
  std::lock_guard guard(Lock);
  Lines.Append(line, flush);
}

bool TLogListL::AddCapped(std::string_view line, bool flush, size_t cap) {
  std::lock_guard guard(Lock);
  if (Lines.Count() >= cap) return false;
  Lines.Append(line, flush);
  return true;
}

void TLogListL::TakeAll(TLogBatch& out) {
  // Cleared before locking; after the swap the queue reuses out's emptied buffers.
  out.Clear();
  std::lock_guard guard(Lock);
  Lines.Swap(out);
}

size_t TLogListL::Size() {
  std::lock_guard guard(Lock);
  return Lines.Count();
}
