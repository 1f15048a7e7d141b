/*
 * Write filters by level with a relaxed atomic read, then under Lock folds consecutive identical
 * lines from the same thread at the same level into a counter. The held repeat is emitted as one
 * counted line when a different line arrives or the log is destroyed. EmitLine formats each line
 * and hands it to the writer thread.
 */
#include "log/log.h"

#include <cstdio>

#include "log/log_escape.h"
#include "log/log_thread.h"
#include "platform/thread_id.h"

TLog::TLog(std::string file_name) : FileName(std::move(file_name)) {
  Writer = std::make_unique<TLogThread>(FileName);
}

TLog::~TLog() {
  {
    // A pending repeat would otherwise be lost with the log.
    std::lock_guard guard(Lock);
    WritePendingRepeat();
  }
  // Resetting Writer stops its thread; an exception from that must not leave a destructor.
  try {
    Writer.reset();
  } catch (...) {
  }
}

void TLog::SetRotation(uint64_t max_file_size, int32_t max_archives) {
  Writer->SetRotation(max_file_size, max_archives);
}

uint64_t TLog::DroppedLines() const {
  return Writer ? Writer->Dropped() : 0;
}

bool TLog::WriterEnded() const {
  return !Writer || Writer->Ended();
}

uint64_t TLog::LostLines() const {
  return Writer ? Writer->Lost() : 0;
}

bool TLog::WriteFailed() const {
  return Writer && Writer->Failed();
}

void TLog::SetLevel(TLogLevel new_level) {
  // An unchanged level writes no message; the message is at llDebug, so it shows only when the new
  // level is llDebug or above.
  if (new_level == GetLevel()) return;
  Level.store(new_level, std::memory_order_relaxed);
  std::string text = "Установлен уровень лога: ";
  text += LevelName(new_level);
  Write(text, llDebug);
}

void TLog::Write(std::string_view text, TLogLevel level) {
  const TLogLevel active = GetLevel();
  // A line passes when its level is at most the active one, e.g. llWarning (3) passes under llInfo
  // (4), llDebug (5) does not.
  if (level == llNone || active == llNone || level > active) return;

  std::lock_guard guard(Lock);
  const platform::Seconds now = platform::Now();
  if (text.empty()) level = llInfo;
  std::string name = ThreadNames.GetName(platform::CurrentThreadId());

  if (text == LastText && name == LastThreadName && level == LastLevel) {
    // Repeats of an empty text are dropped without counting, so a run of blank lines leaves one.
    if (!text.empty()) {
      LastTime = now;
      ++RepeatCount;
    }
    return;
  }
  WritePendingRepeat();
  EmitLine(text, name, level, now, 0);
  LastText.assign(text);
  LastThreadName = std::move(name);
  LastLevel = level;
  LastTime = now;
  RepeatCount = 0;
}

void TLog::WritePendingRepeat() {
  // Writing "A" three times emits "A", counts to 2, then flushes "A (повторов: 2)"; a count of 1
  // is emitted without a suffix.
  if (RepeatCount > 0 && !LastText.empty()) {
    EmitLine(LastText, LastThreadName, LastLevel, LastTime, RepeatCount);
    RepeatCount = 0;
  }
}

void TLog::EmitLine(std::string_view text, std::string_view name, TLogLevel level,
                    platform::Seconds time, int32_t count) {
  // Built in one buffer kept across lines: the queue copies it, nothing is allocated.
  std::string& line = line_;
  line.clear();
  if (text.empty() && name.empty()) {
    line = "\r\n";
  } else {
    if (time != cached_second_) {
      platform::FormatLocalTime(time, cached_time_);
      cached_second_ = time;
    }
    // cached_time_ has no terminator, so its 19 characters are appended by length.
    line.append(cached_time_, 19);
    line += ": ";
    line += LevelTag(level);
    // Whatever the text holds, the line stays one line that the log wrote.
    if (!name.empty()) {
      AppendEscaped(line, name);
      line += ": ";
    }
    AppendEscaped(line, text);
    if (count >= 2) {
      char suffix[48];
      const int length = std::snprintf(suffix, sizeof suffix, " (повторов: %d)", count);
      line.append(suffix, static_cast<size_t>(length));
    }
    line += "\r\n";
  }
  // Error and critical lines are flagged so the writer syncs them before later lines.
  Writer->Add(line, LevelFlushes(level));
}
