#include "log/log_queue.h"

void TLogListL::Add(std::string line, bool flush) {
  std::lock_guard guard(Lock);
  Lines.push_back({std::move(line), flush});
}

bool TLogListL::AddCapped(std::string line, bool flush, size_t cap) {
  std::lock_guard guard(Lock);
  if (Lines.size() - first_ >= cap) return false;
  Lines.push_back({std::move(line), flush});
  return true;
}

bool TLogListL::TakeFirst(std::string& line, bool& flush) {
  std::lock_guard guard(Lock);
  if (first_ == Lines.size()) {
    line.clear();
    flush = false;
    return false;
  }
  line = std::move(Lines[first_].line);
  flush = Lines[first_].flush;
  if (++first_ == Lines.size()) {
    Lines.clear();
    first_ = 0;
  }
  return true;
}

void TLogListL::TakeAll(std::vector<TLogEntry>& out) {
  out.clear();
  std::lock_guard guard(Lock);
  if (first_ == 0) {
    out.swap(Lines);  // hands the caller's emptied buffer back for reuse
    return;
  }
  out.assign(std::make_move_iterator(Lines.begin() + static_cast<std::ptrdiff_t>(first_)),
             std::make_move_iterator(Lines.end()));
  Lines.clear();
  first_ = 0;
}

size_t TLogListL::Size() {
  std::lock_guard guard(Lock);
  return Lines.size() - first_;
}
