#pragma once
// The queue of finished lines between the callers and the writer: the lines
// back to back in one buffer, so that queuing a line copies it once and never
// allocates once the buffers have grown, and the writer hands whole runs of
// lines to the file in one piece.

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// Lines taken from the queue at once, oldest first.
class TLogBatch {
 public:
  size_t Count() const { return marks_.size(); }
  bool Empty() const { return marks_.empty(); }
  std::string_view Line(size_t i) const {
    const size_t begin = i == 0 ? 0 : marks_[i - 1].end;
    return std::string_view(text_).substr(begin, marks_[i].end - begin);
  }
  bool Flush(size_t i) const { return marks_[i].flush; }
  // The bytes of lines [first, last) as one piece.
  std::string_view Run(size_t first, size_t last) const {
    const size_t begin = first == 0 ? 0 : marks_[first - 1].end;
    const size_t end = last == 0 ? 0 : marks_[last - 1].end;
    return std::string_view(text_).substr(begin, end - begin);
  }
  // Where line i ends in the buffer.
  size_t End(size_t i) const { return marks_[i].end; }
  void Clear() {
    text_.clear();
    marks_.clear();
  }

 private:
  friend class TLogListL;
  struct Mark {
    size_t end;
    bool flush;
  };
  void Append(std::string_view line, bool flush) {
    text_.append(line);
    marks_.push_back({text_.size(), flush});
  }
  void Swap(TLogBatch& other) {
    text_.swap(other.text_);
    marks_.swap(other.marks_);
  }

  std::string text_;
  std::vector<Mark> marks_;
};

class TLogListL {
 public:
  void Add(std::string_view line, bool flush);
  // Appends unless the queue already holds `cap` lines; false when it dropped the line.
  bool AddCapped(std::string_view line, bool flush, size_t cap);
  // Moves every line into out, whose old lines are dropped and whose buffers
  // the queue keeps for the next lines.
  void TakeAll(TLogBatch& out);
  size_t Size();

 private:
  TLogBatch Lines;
  std::mutex Lock;
};
