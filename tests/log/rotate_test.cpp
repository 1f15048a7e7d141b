// Rotation of the log into numbered archives: the directory states it meets,
// the archive it makes (read back by a reader of the system's), failures
// that must keep the log, and the writer thread around it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>

#include "log/log.h"
#include "log/rotate_archive.h"
#include "tests/support/log_test_util.h"
#include "tests/support/wait_for.h"
#include "zip_check.h"

namespace {

namespace fs = std::filesystem;

// Lines like the link writes, varied enough that deflate has real work.
std::string SampleLog(size_t bytes) {
  // Texts with printf conversions, filled from the loop counter so that lines differ.
  static const char* const kTexts[] = {
      "[D] Передано: 01 03 00 02 00 02 65 CB", "[D] Принято: 01 03 04 41 20 00 00 EE 0C",
      "[I] Принято: L=%d.%03d", "[E] Нет ответа от устройства", "[D] Открыт порт COM%d"};
  std::string out;
  for (unsigned i = 0; out.size() < bytes; ++i) {
    char line[160];
    // A stamp-shaped prefix that varies with i, followed by the text.
    std::snprintf(line, sizeof line, "%02u.12.2026 22:%02u:%02u: ", i % 28 + 1, i / 60 % 60,
                  i % 60);
    out += line;
    std::snprintf(line, sizeof line, kTexts[i % 5], i % 97, i * 7 % 1000);
    out += line;
    out += "\r\n";
  }
  // Cuts the result to exactly bytes, so the last line may be cut short.
  out.resize(bytes);
  return out;
}

// Archive names in dir, directories with a trailing "/", each with its content.
std::map<std::string, std::string> Listing(const fs::path& dir, const std::string& skip) {
  // skip leaves out one name; Listing(dir, "") includes the log itself.
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name == skip) continue;
    if (e.is_directory())
      out[name + "/"] = "";
    else
      out[name] = FileText(e.path());
  }
  return out;
}

// Marks the archive made by the rotation under test, which is checked by reading it back rather
// than by its content.
const char kNew[] = "<new>";
const std::string kFill = "Передано: 01 03 00 02 00 02 65 CB";

class RotateLogFileTest : public LogFolder {
 protected:
  void SetUp() override {
    LogFolder::SetUp();
    // Archives are named from base_, as in tool.1.zip.
    base_ = (dir_ / "tool").string();
    log_ = SampleLog(48 * 1024 + 17);
    WriteText(path_, log_);
  }
  // Files hold their own name, so a move shows where each came from.
  void Populate(const std::vector<std::string>& names) {
    for (const std::string& n : names) {
      // A trailing "/" makes a directory instead of a file.
      if (n.back() == '/')
        fs::create_directory(dir_ / n.substr(0, n.size() - 1));
      else
        WriteText((dir_ / n).string(), n);
    }
  }
  // Every archive as expected: new archive 1 read back by zipfile, the rest by origin.
  void ExpectArchives(const std::map<std::string, std::string>& expected) {
    std::map<std::string, std::string> want;
    // The new archive is expected as "", because got holds "" for it once it has passed the check.
    for (const auto& [name, origin] : expected) want[name] = origin == kNew ? "" : origin;
    std::map<std::string, std::string> got = Listing(dir_, "tool.log");
    for (const auto& [name, origin] : expected) {
      // A missing new archive is left for the final comparison to report.
      if (origin != kNew || !got.count(name)) continue;
      const ZipCheck zip = ReadZip((dir_ / name).string(), (dir_ / "check.out").string());
      // 8 is zipfile's number for deflate; the archive must hold one entry named tool.log that
      // passes testzip.
      EXPECT_EQ(zip.summary, "1 tool.log 8 ok") << name;
      EXPECT_TRUE(zip.content == log_) << name << " differs from the log";
      got[name] = "";
    }
    EXPECT_EQ(got, want);
  }

  std::string base_;
  std::string log_;
};

// The cases show that archives move up by one only when archive 1 exists. Every numbered archive
// then moves, gaps are kept, and any archive whose number would go past max_archives is removed.
// Names with leading zeros, a number part that is not a number, a number too large or one below 1
// are left alone, as are directories and other names.
TEST_F(RotateLogFileTest, DirectoryStates) {
  struct Case {
    const char* what;
    int32_t max_archives;
    std::vector<std::string> before;
    std::map<std::string, std::string> after;  // name -> the file it came from
  };
  const Case cases[] = {
      {"no archives yet", 3, {}, {{"tool.1.zip", kNew}}},
      {"below the limit: all move up",
       5,
       {"tool.1.zip", "tool.2.zip", "tool.3.zip"},
       {{"tool.1.zip", kNew},
        {"tool.2.zip", "tool.1.zip"},
        {"tool.3.zip", "tool.2.zip"},
        {"tool.4.zip", "tool.3.zip"}}},
      {"at the limit: the highest goes",
       3,
       {"tool.1.zip", "tool.2.zip", "tool.3.zip"},
       {{"tool.1.zip", kNew}, {"tool.2.zip", "tool.1.zip"}, {"tool.3.zip", "tool.2.zip"}}},
      {"leftovers of a larger limit all go",
       2,
       {"tool.1.zip", "tool.2.zip", "tool.3.zip", "tool.7.zip"},
       {{"tool.1.zip", kNew}, {"tool.2.zip", "tool.1.zip"}}},
      {"gaps stay",
       5,
       {"tool.1.zip", "tool.3.zip"},
       {{"tool.1.zip", kNew}, {"tool.2.zip", "tool.1.zip"}, {"tool.4.zip", "tool.3.zip"}}},
      {"archive 2 without archive 1: nothing moves",
       5,
       {"tool.2.zip"},
       {{"tool.1.zip", kNew}, {"tool.2.zip", "tool.2.zip"}}},
      {"limit 1: archive 1 made anew", 1, {"tool.1.zip", "tool.2.zip"}, {{"tool.1.zip", kNew}}},
      {"leading zeros count but the odd name is never touched",
       2,
       {"tool.1.zip", "tool.02.zip"},
       {{"tool.1.zip", kNew}, {"tool.2.zip", "tool.1.zip"}, {"tool.02.zip", "tool.02.zip"}}},
      {"parts that are no numbers are ignored",
       3,
       {"tool.1.zip", "tool.old.zip", "tool..zip", "tool.1a.zip", "tool.99999999999.zip"},
       {{"tool.1.zip", kNew},
        {"tool.2.zip", "tool.1.zip"},
        {"tool.old.zip", "tool.old.zip"},
        {"tool..zip", "tool..zip"},
        {"tool.1a.zip", "tool.1a.zip"},
        {"tool.99999999999.zip", "tool.99999999999.zip"}}},
      {"directories are ignored",
       3,
       {"tool.1.zip", "tool.5.zip/"},
       {{"tool.1.zip", kNew}, {"tool.2.zip", "tool.1.zip"}, {"tool.5.zip/", ""}}},
      {"numbers 0 and below are left alone",
       3,
       {"tool.0.zip", "tool.-1.zip"},
       {{"tool.1.zip", kNew}, {"tool.0.zip", "tool.0.zip"}, {"tool.-1.zip", "tool.-1.zip"}}},
      {"other names beside the archives are left alone",
       2,
       {"tool.1.zip", "tool.2.zip.bak", "other.3.zip"},
       {{"tool.1.zip", kNew},
        {"tool.2.zip", "tool.1.zip"},
        {"tool.2.zip.bak", "tool.2.zip.bak"},
        {"other.3.zip", "other.3.zip"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears everything but the log between cases, directories included.
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().filename() != "tool.log") fs::remove_all(e.path());
    Populate(c.before);
    // RotateLogFile returns true once archive 1 has been made.
    EXPECT_TRUE(RotateLogFile(path_, base_, c.max_archives));
    ExpectArchives(c.after);
    EXPECT_TRUE(FileText(path_) == log_) << "the log itself is the caller's to delete";
  }
}

// Two rotations in turn: the first archive moves to 2, and the second log becomes archive 1.
TEST_F(RotateLogFileTest, ArchivesInTurnHoldEachLog) {
  const std::string first = log_;
  ASSERT_TRUE(RotateLogFile(path_, base_, 3));
  log_ = SampleLog(3 * 1024 * 1024 + 5);  // more than one block of every buffer on the way
  WriteText(path_, log_);
  ASSERT_TRUE(RotateLogFile(path_, base_, 3));
  const ZipCheck older = ReadZip(base_ + ".2.zip", (dir_ / "check.out").string());
  EXPECT_EQ(older.summary, "1 tool.log 8 ok");
  EXPECT_TRUE(older.content == first);
  const ZipCheck newer = ReadZip(base_ + ".1.zip", (dir_ / "check.out").string());
  EXPECT_EQ(newer.summary, "1 tool.log 8 ok");
  EXPECT_TRUE(newer.content == log_);
  // Only the two archives exist besides the log.
  EXPECT_EQ(Listing(dir_, "tool.log").size(), 2u);
}

// Each case makes RotateLogFile return false, and the listing, log included, must be the same
// afterwards, so no partial archive or moved file is left.
TEST_F(RotateLogFileTest, WhenNoArchiveCanBeMadeTheLogAndTheArchivesStay) {
  struct Case {
    const char* what;
    std::string base;  // relative to the folder
    int32_t max_archives;
    std::vector<std::string> before;
  };
  // A max_archives of 0 or less switches rotation off.
  const Case cases[] = {
      {"archive folder missing", "missing/tool", 3, {}},
      {"a directory holds the name of archive 1", "tool", 3, {"tool.1.zip/", "tool.2.zip"}},
      {"archive 1 cannot move up", "tool", 5, {"tool.1.zip", "tool.2.zip/"}},
      {"rotation switched off", "tool", 0, {"tool.1.zip"}},
      {"rotation switched off by a negative count", "tool", -1, {"tool.1.zip"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().filename() != "tool.log") fs::remove_all(e.path());
    Populate(c.before);
    const auto before = Listing(dir_, "");
    // base is relative to dir_.
    EXPECT_FALSE(RotateLogFile(path_, (dir_ / c.base).string(), c.max_archives));
    EXPECT_EQ(Listing(dir_, ""), before) << "nothing changed, nothing left behind";
  }
}

// The writer puts archives beside the log, named after it: the log of the
// program is named after the executable, wherever its folder is.
class RotateWriterTest : public LogFolder {
 protected:
  // base_ is the log path without its extension, the name that archives are built from.
  void SetUp() override {
    LogFolder::SetUp();
    base_ = platform::ChangeExtension(path_, "");
    RemoveArchives();
  }
  void TearDown() override {
    RemoveArchives();
    LogFolder::TearDown();
  }
  // Removes every entry in the log's folder whose name starts with the base name and a dot and
  // contains ".zip", directories included, so no archive outlives a case or a test.
  void RemoveArchives() {
    const fs::path exe = base_;
    const std::string prefix = exe.filename().string() + ".";
    for (const auto& e : fs::directory_iterator(exe.parent_path())) {
      const std::string name = e.path().filename().string();
      if (name.rfind(prefix, 0) == 0 && name.find(".zip") != std::string::npos)
        fs::remove_all(e.path());
    }
  }
  // Reads archive n back through zipfile.
  ZipCheck Archive(int n) { return ReadZip(ArchiveName(base_, n), (dir_ / "check.out").string()); }

  std::string base_;
};

// "dd.mm.yyyy hh:nn:ss: [E] " + text + CR LF
size_t LineSize(const std::string& text) {
  // 21 is the stamp plus ": ", 4 is "[E] " and 2 is the CR LF; text.size() counts bytes, so each
  // Cyrillic letter counts two. Example: "abc" gives 21 + 4 + 3 + 2 = 30.
  return 21 + 4 + text.size() + 2;
}

// After each drain the writer compares the file size with the limit. A size equal to or above the
// limit rotates; a limit of 0 or an archive count of 0 or less never rotates.
TEST_F(RotateWriterTest, SizeCheckAfterEachDrain) {
  struct Case {
    const char* what;
    int64_t limit_offset;  // from the size of the file after the drain
    int32_t max_archives;
    bool rotates;
  };
  const Case cases[] = {
      {"exactly the limit", 0, 3, true},       {"one byte below the limit", 1, 3, false},
      {"far above the limit", -1000, 1, true}, {"size limit 0", INT64_MIN, 3, false},
      {"archive count 0", 0, 0, false},        {"archive count negative", 0, -1, false},
  };
  const std::string old = SampleLog(4000), text = "датчик не ответил";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RemoveArchives();
    WriteText(path_, old);
    // The file size after the single drain: the old content plus the new line.
    const int64_t size = static_cast<int64_t>(old.size() + LineSize(text));
    {
      TLog log(path_);
      log.SetRotation(
          c.limit_offset == INT64_MIN ? 0 : static_cast<uint64_t>(size + c.limit_offset),
          c.max_archives);
      log.Write(text, llError);
    }
    EXPECT_EQ(fs::exists(ArchiveName(base_, 1)), c.rotates);
    if (c.rotates) {
      const ZipCheck zip = Archive(1);
      EXPECT_EQ(zip.summary, "1 tool.log 8 ok");
      // The archive holds the whole file, including the line just written, and the log starts
      // empty afterwards.
      EXPECT_EQ(zip.content.size(), static_cast<size_t>(size));
      EXPECT_TRUE(zip.content.rfind(old, 0) == 0);
      EXPECT_EQ(FileText(path_), "") << "a fresh log after the rotation";
    } else {
      // Without rotation the line is simply appended.
      EXPECT_EQ(fs::file_size(path_), static_cast<uintmax_t>(size));
    }
  }
}

// The limit equals the old size, so the first drain rotates; lines keep coming while the 2 MiB log
// is packed, and after it.
TEST_F(RotateWriterTest, LimitsSetWhileRunningLoseNoLineAndKeepTheOrder) {
  // A log big enough that lines keep coming while it is packed.
  std::string old;
  for (int i = 0; old.size() < 2 * 1024 * 1024; ++i)
    old += "01.01.2026 00:00:00: [D] строка " + std::to_string(i) + " " + kFill + "\r\n";
  const int old_lines = static_cast<int>(Bodies(old).size());
  WriteText(path_, old);
  int next = old_lines;
  {
    TLog log(path_);
    log.SetLevel(llDebug);
    log.SetRotation(old.size(), 50);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // Writes in bursts until archive 1 exists, giving up after 120 seconds.
    while (!fs::exists(ArchiveName(base_, 1)) && std::chrono::steady_clock::now() < deadline) {
      for (int k = 0; k < 50; ++k, ++next)
        log.Write("строка " + std::to_string(next) + " " + kFill, llDebug);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // More lines after the rotation, to check that writing goes on.
    for (int k = 0; k < 1000; ++k, ++next)
      log.Write("строка " + std::to_string(next) + " " + kFill, llDebug);
  }
  // Oldest archive first, then the log: every line once, in order, none split.
  std::vector<std::string> pieces;
  // The highest number is the oldest, so archives are read from 50 down.
  for (int n = 50; n >= 1; --n) {
    if (!fs::exists(ArchiveName(base_, n))) continue;
    const ZipCheck zip = Archive(n);
    EXPECT_EQ(zip.summary, "1 tool.log 8 ok") << n;
    pieces.push_back(zip.content);
  }
  ASSERT_FALSE(pieces.empty()) << "no rotation";
  // The first rotation archived the old log unchanged at its start.
  EXPECT_TRUE(pieces.front().rfind(old, 0) == 0);
  pieces.push_back(FileText(path_));
  int expected = 0;
  for (const std::string& piece : pieces) {
    // Every piece ends at a line end, so no line was split between an archive and the next piece.
    ASSERT_TRUE(piece.empty() || piece.ends_with("\r\n"));
    for (const std::string& body : Bodies(piece)) {
      if (body == "[D] Установлен уровень лога: отладка") continue;
      // No sscanf: a UTF-8 pattern never matches in the Windows C library.
      const std::string prefix = "[D] строка ";
      ASSERT_TRUE(body.starts_with(prefix)) << body;
      // Old and new lines share one numbering from 0, so the count must run unbroken across every
      // piece.
      ASSERT_EQ(std::atoi(body.c_str() + prefix.size()), expected) << body;
      ++expected;
    }
  }
  // Every line written was found exactly once.
  EXPECT_EQ(expected, next);
}

TEST_F(RotateWriterTest, FailedPackingKeepsTheLogWritingGoesOnAtItsEndAndRetryWaits) {
  fs::create_directory(ArchiveName(base_, 1));  // archive 1 cannot be written
  const std::string old = SampleLog(3000);
  WriteText(path_, old);
  {
    TLog log(path_);
    // A limit of 1 makes every drain due for rotation.
    log.SetRotation(1, 3);
    // Each line in a drain of its own, so the failed attempt is over before the next.
    uintmax_t size = old.size();
    for (const char* text : {"первая", "вторая"}) {
      log.Write(text, llError);
      size += LineSize(text);
      // Waits until the line is on disk, so its drain and the failed attempt are over before the
      // next line.
      WaitFor([&] { return fs::file_size(path_) >= size; });
    }
    // The way is clear now, but the next attempt is not due for a while.
    fs::remove(ArchiveName(base_, 1));
    // The retry delay has not passed, so this line is appended too and no archive is made.
    log.Write("третья", llError);
  }
  const std::string content = FileText(path_);
  // After the failures the log keeps growing at its end.
  ASSERT_TRUE(content.rfind(old, 0) == 0) << "the old content is kept";
  const auto bodies = Bodies(content.substr(old.size()));
  EXPECT_EQ(bodies, (std::vector<std::string>{"[E] первая", "[E] вторая", "[E] третья"}));
  EXPECT_FALSE(fs::exists(ArchiveName(base_, 1)));
  EXPECT_FALSE(fs::exists(ArchiveName(base_, 2)));
}

}  // namespace
