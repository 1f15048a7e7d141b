// The bytes of the lines: format, levels, repeat collapsing, thread names.
#include <time.h>

#include <regex>
#include <thread>

#include "log/log.h"
#include "platform/file.h"
#include "platform/thread_id.h"
#include "tests/support/log_test_util.h"

namespace {

using LogLines = LogFolder;

// Formats t as the local-time stamp the log puts at the start of each line, "dd.mm.yyyy hh:mm:ss",
// which is always 19 characters long.
std::string LocalTime(time_t t) {
  const tm local = *std::localtime(&t);  // the C library's own reading, on any system
  char buf[32];
  strftime(buf, sizeof buf, "%d.%m.%Y %H:%M:%S", &local);
  return buf;
}

// SetLevel(llDebug) leaves exactly one debug-tagged line, and the log's destructor must have
// written it before the file is read.
TEST_F(LogLines, LineHasTimeTagTextAndCrLf) {
  const time_t before = time(nullptr);
  {
    TLog log(path_);
    log.SetLevel(llDebug);
  }
  const time_t after = time(nullptr);
  const std::string content = FileText(path_);
  const std::string text = ": [D] Установлен уровень лога: отладка\r\n";
  // 19 is the stamp length, so the file must be one stamp plus the expected text and nothing more.
  ASSERT_EQ(content.size(), 19 + text.size()) << content;
  EXPECT_EQ(content.substr(19), text);
  const std::string stamp = content.substr(0, 19);
  EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d)")));
  bool in_range = false;
  // The clock may tick while the log runs, so the stamp may match any second from before to after
  // inclusive.
  for (time_t t = before; t <= after; ++t) in_range |= LocalTime(t) == stamp;
  EXPECT_TRUE(in_range) << stamp;
}

// One scenario: a sequence of calls and the line bodies it must leave.
struct Call {
  // kind picks which of Write or SetLevel the scenario loop calls; text is used only by kWrite.
  enum Kind { kWrite, kSetLevel } kind;
  std::string text;
  TLogLevel level;
};
struct Scenario {
  const char* name;
  std::vector<Call> calls;
  std::vector<std::string> bodies;  // "" stands for the bare CR LF line
};

// Builds a Write call; L below builds a SetLevel call with empty text.
Call W(std::string text, TLogLevel level) {
  return {Call::kWrite, std::move(text), level};
}
Call L(TLogLevel level) {
  return {Call::kSetLevel, {}, level};
}

// Besides the repeat rules, these cases show that empty text is written whatever its level, while
// a run of empty messages leaves only one bare line.
TEST_F(LogLines, LevelsAndRepeats) {
  const std::string debug_on = "[D] Установлен уровень лога: отладка";
  // A message repeated with the same text and level is written once, and the copies are counted
  // until a different message, an empty one or the destructor ends the run. One copy is then
  // written as a plain line, and two or more as a single line with the count. Messages below the
  // level neither write nor end a run. A level change is itself a debug-tagged line, so it shows
  // only when the new level admits debug.
  const std::vector<Scenario> scenarios = {
      {"default level is llError",
       {W("e", llError), W("w", llWarning), W("c", llCritical)},
       {"[E] e", "[C] c"}},
      {"llNone never written",
       {L(llDebug), W("x", llNone), L(llNone), W("y", llError)},
       {debug_on}},
      {"every tag",
       {L(llVerbose), W("c", llCritical), W("e", llError), W("w", llWarning), W("i", llInfo),
        W("d", llDebug), W("v", llVerbose)},
       {"[D] Установлен уровень лога: подробный", "[C] c", "[E] e", "[W] w", "[I] i", "[D] d",
        "[V] v"}},
      {"three times then another",
       {L(llDebug), W("a", llInfo), W("a", llInfo), W("a", llInfo), W("b", llInfo)},
       {debug_on, "[I] a", "[I] a (повторов: 2)", "[I] b"}},
      {"twice then another: a plain copy",
       {W("a", llError), W("a", llError), W("b", llError)},
       {"[E] a", "[E] a", "[E] b"}},
      {"dropped message does not end repeats",
       {L(llDebug), W("a", llInfo), W("a", llInfo), W("v", llVerbose), W("a", llInfo),
        W("b", llInfo)},
       {debug_on, "[I] a", "[I] a (повторов: 2)", "[I] b"}},
      {"same text at two levels", {W("a", llError), W("a", llCritical)}, {"[E] a", "[C] a"}},
      {"empty text is a bare line at llInfo, once",
       {W("", llError), W("", llError), W("", llCritical)},
       {""}},
      {"empty message writes the pending repeat first",
       {W("a", llError), W("a", llError), W("a", llError), W("", llInfo), W("", llError)},
       {"[E] a", "[E] a (повторов: 2)", ""}},
      {"repeat line keeps its level after the level drops",
       {L(llDebug), W("d", llDebug), W("d", llDebug), W("d", llDebug), L(llError), W("e", llError)},
       {debug_on, "[D] d", "[D] d (повторов: 2)", "[E] e"}},
      {"same level twice writes nothing; a quiet level change",
       {L(llError), L(llWarning), W("w", llWarning)},
       {"[W] w"}},
      {"pending repeat is written when the log is destroyed",
       {W("a", llError), W("a", llError), W("a", llError), W("a", llError)},
       {"[E] a", "[E] a (повторов: 3)"}},
  };
  for (const Scenario& s : scenarios) {
    // Each scenario needs a fresh file, since the log appends to whatever it finds.
    std::filesystem::remove(path_);
    {
      // The inner scope ends the log, so pending repeats are written and the queue is drained
      // before the file is read.
      TLog log(path_);
      for (const Call& c : s.calls) {
        if (c.kind == Call::kWrite)
          log.Write(c.text, c.level);
        else
          log.SetLevel(c.level);
      }
    }
    EXPECT_EQ(Bodies(FileText(path_)), s.bodies) << s.name;
  }
}

// Text from outside may hold anything; a line must stay one line the log wrote.
// Printable text and valid UTF-8 are written byte for byte.
TEST_F(LogLines, TextIsWrittenByteForByteExceptControlsAndBrokenUtf8) {
  // One MiB of text with a changed letter every 997 bytes, so a dropped, doubled or shifted chunk
  // cannot go unnoticed.
  std::string big(1 << 20, 'x');
  for (size_t i = 0; i < big.size(); i += 997) big[i] = static_cast<char>('a' + i % 26);
  struct Case {
    std::string text, written;
  };
  // Control bytes (CR, LF, tab, DEL, NUL, escape sequences, C1 codes) come out as backslash
  // escapes, as do the bytes of broken UTF-8 sequences; everything else is copied unchanged.
  const Case cases[] = {
      {"100% %s %d %n {} {0}", "100% %s %d %n {} {0}"},
      {big, big},
      {"Температура: 21.5 °C, ключ \\.\\COM3 \\x41", "Температура: 21.5 °C, ключ \\.\\COM3 \\x41"},
      {"4 байта: \xF0\x9F\x98\x80, последний: \xF4\x8F\xBF\xBF",
       "4 байта: \xF0\x9F\x98\x80, последний: \xF4\x8F\xBF\xBF"},
      {"/x\r\n17.12.2026 01:00:00: [I] Принято: L=99.999",
       "/x\\r\\n17.12.2026 01:00:00: [I] Принято: L=99.999"},
      {std::string("\x01\x02\t\r\x7F\0end", 9), "\\x01\\x02\\t\\r\\x7F\\x00end"},
      {"\x1B[2J\x1B]0;title\x07", "\\x1B[2J\\x1B]0;title\\x07"},
      {"C1 \xC2\x9B"
       "31m \xC2\x85",
       "C1 \\xC2\\x9B"
       "31m \\xC2\\x85"},
      {"\xFF\xFE bad \xC3 utf-8 \x80", "\\xFF\\xFE bad \\xC3 utf-8 \\x80"},
      {"overlong \xC0\xAF \xE0\x80\xAF, surrogate \xED\xA0\x80, too big \xF4\x90\x80\x80",
       "overlong \\xC0\\xAF \\xE0\\x80\\xAF, surrogate \\xED\\xA0\\x80, too big "
       "\\xF4\\x90\\x80\\x80"},
      {"cut at the end Ж\xD0", "cut at the end Ж\\xD0"},
      {"cut in the middle \xE2\x82Ж", "cut in the middle \\xE2\\x82Ж"},
  };
  {
    TLog log(path_);
    // Every case is written at llError and the texts differ, so no case is collapsed as a repeat.
    for (const Case& c : cases) log.Write(c.text, llError);
  }
  const std::string content = FileText(path_);
  size_t pos = 0;
  for (const Case& c : cases) {
    // Lines are found by their tag, because the stamp is not known; the injected text in one case
    // holds ": [I] ", so it is not mistaken for a line start.
    pos = content.find(": [E] ", pos);
    ASSERT_NE(pos, std::string::npos);
    // 6 is the length of ": [E] ".
    pos += 6;
    // Comparing the CR LF as well proves that the line ends right after the written text.
    EXPECT_EQ(content.compare(pos, c.written.size() + 2, c.written + "\r\n"), 0)
        << c.text.substr(0, 60);
    pos += c.written.size() + 2;
  }
  // Nothing may follow the last line.
  EXPECT_EQ(pos, content.size());
  EXPECT_EQ(Bodies(content).size(), std::size(cases)) << "one line per message";
}

// A registered name is put before the text as "name: "; lines from a thread with no name have no
// prefix, as "before" shows.
TEST_F(LogLines, ThreadNames) {
  {
    TLog log(path_);
    log.Write("before", llError);
    log.GetThreadNames().Register("UI", platform::CurrentThreadId());
    log.Write("same", llError);
    std::thread other([&] {
      log.GetThreadNames().Register("Worker", platform::CurrentThreadId());
      log.Write("same", llError);  // another name: not a repeat
    });
    other.join();
    // This line is written again rather than counted, because the line before it came from the
    // worker.
    log.Write("same", llError);
    log.Write("", llError);  // empty text, but the name makes it a line
  }
  EXPECT_EQ(Bodies(FileText(path_)),
            (std::vector<std::string>{"[E] before", "[E] UI: same", "[E] Worker: same",
                                      "[E] UI: same", "[I] UI: "}));
}

// platform::SyncDataCount counts forced writes to disk, so its change shows which lines asked for
// one.
TEST_F(LogLines, OnlyErrorAndCriticalLinesAreForcedToDisk) {
  const uint64_t start = platform::SyncDataCount();
  {
    TLog log(path_);
    log.SetLevel(llVerbose);
    for (TLogLevel level : {llWarning, llInfo, llDebug, llVerbose}) log.Write("quiet", level);
    log.Write("", llError);
    log.Write("x", llInfo);
    log.Write("x", llInfo);
    log.Write("y", llWarning);
  }
  const uint64_t base = platform::SyncDataCount();
  // None of the first log's lines forced a sync, not even the empty message at llError.
  EXPECT_EQ(base, start);
  {
    TLog log(path_);
    log.Write("e", llError);
    log.Write("e", llError);
    log.Write("c", llCritical);  // writes the repeat of "e" (flagged) and "c" (flagged)
  }
  // One sync for the first "e", then two when "c" arrives: one for the plain copy of "e" and one
  // for "c" itself.
  EXPECT_EQ(platform::SyncDataCount() - base, 3u);
}

}  // namespace
