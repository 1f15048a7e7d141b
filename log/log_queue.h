#pragma once
// The queue of finished lines between the callers and the writer.

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

struct TLogEntry {
  std::string line;
  bool flush = false;
};

class TLogListL {
 public:
  void Add(std::string line, bool flush);
  // Appends unless the queue already holds `cap` lines; false when it dropped the line.
  bool AddCapped(std::string line, bool flush, size_t cap);
  // The first entry, removed; false when the queue is empty.
  bool TakeFirst(std::string& line, bool& flush);
  // Moves every entry into out (which is cleared first), oldest first.
  void TakeAll(std::vector<TLogEntry>& out);
  size_t Size();

 private:
  std::vector<TLogEntry> Lines;
  size_t first_ = 0;  // entries before it were taken by TakeFirst
  std::mutex Lock;
};
