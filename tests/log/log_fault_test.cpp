// The writer under faults: a log that is no regular file, a disk that fills up
// in the middle of a line, and several processes rotating one log.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <future>
#include <map>
#include <sstream>

#include "log/log.h"
#include "platform/os_error.h"
#include "tests/support/log_test_util.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/wait_for.h"

namespace {

namespace fs = std::filesystem;

// "dd.mm.yyyy hh:nn:ss: [E] " + text + CR LF
size_t LineSize(const std::string& text) {
  return 21 + 4 + text.size() + 2;
}

// Waits for run, as a hang guard only; when it hangs, reads the FIFO at path
// until run ends, so a writer stuck on it goes and the test ends. False when it hung.
bool FinishedOrUnblocked(std::future<void>& run, const std::string& path) {
  const bool finished = run.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  if (!finished) {
    const int unblock = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    char buf[4096];
    while (run.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
      if (unblock >= 0) (void)!read(unblock, buf, sizeof buf);
    if (unblock >= 0) close(unblock);
  }
  run.get();
  return finished;
}

using LogTarget = FatalLog;

// Opening a FIFO for writing waits for a reader; writing a device fails or
// vanishes. Either must leave a line in "fatal.log", and the log must still
// start, take lines and stop.
TEST_F(LogTarget, OnlyARegularFileIsTakenAndNothingWaitsForEver) {
  struct Case {
    const char* what;
    std::string path;
    bool fifo;
    bool reader;  // the FIFO has a reader, so opening it would not wait
  };
  const Case cases[] = {
      {"FIFO without a reader", (dir_ / "fifo.log").string(), true, false},
      {"FIFO with a reader", (dir_ / "read.log").string(), true, true},
      {"a link to a full device", (dir_ / "full.log").string(), false, false},
      {"a link to a device that swallows everything", (dir_ / "null.log").string(), false, false},
      {"a directory", (dir_ / "folder.log").string(), false, false},
  };
  fs::create_symlink("/dev/full", dir_ / "full.log");
  fs::create_symlink("/dev/null", dir_ / "null.log");
  fs::create_directory(dir_ / "folder.log");
  std::string expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.fifo) {
      ASSERT_EQ(mkfifo(c.path.c_str(), 0600), 0);
    }
    const int reader = c.reader ? open(c.path.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    bool failed = false;
    auto run = std::async(std::launch::async, [&] {
      TLog log(c.path);
      log.Write("строка", llError);
      WaitFor([&] { return log.WriterEnded(); });
      failed = log.WriteFailed();
    });
    EXPECT_TRUE(FinishedOrUnblocked(run, c.path)) << "the log hangs";
    if (reader >= 0) close(reader);
    EXPECT_TRUE(failed);
    expected += ": Не является обычным файлом (файл: " + c.path + ")\r\n";
  }
  // "fatal.log" sits beside the log.
  std::string content = FileText(dir_ / "fatal.log");
  // Time stamps cut off, one line per case.
  std::string tails;
  for (size_t pos = 0; pos < content.size();) {
    const size_t end = content.find("\r\n", pos);
    if (end == std::string::npos) break;
    tails += content.substr(pos + 19, end + 2 - pos - 19);
    pos = end + 2;
  }
  EXPECT_EQ(tails, expected);
}

TEST_F(LogTarget, AFifoAsFatalLogHoldsNothingUp) {
  ASSERT_EQ(mkfifo(fatal_.c_str(), 0600), 0);
  auto run = std::async(std::launch::async, [&] {
    TLog log((dir_ / "missing" / "tool.log").string());
    WaitFor([&] { return log.WriterEnded(); });
  });
  EXPECT_TRUE(FinishedOrUnblocked(run, fatal_)) << "the log hangs on \"fatal.log\"";
}

// A "fatal.log" that is a link planted in a folder others write is not
// written through, and the failure goes nowhere else unsaid: stderr has it.
TEST_F(LogTarget, AFatalLogRefusedIsSaidOnStderr) {
  const fs::path open_folder = dir_ / "open";
  fs::create_directory(open_folder);
  fs::permissions(open_folder, fs::perms::all);
  fs::create_directory(open_folder / "tool.log");  // no log can be opened there
  const fs::path victim = dir_ / "victim.txt";
  WriteText(victim, "mine");
  fs::create_symlink(victim, open_folder / "fatal.log");
  StderrCapture capture(dir_ / "stderr.txt");
  {
    TLog log((open_folder / "tool.log").string());
    WaitEnded(log);
  }
  const std::string said = capture.Stop();
  EXPECT_TRUE(said.starts_with("Не записан " + (open_folder / "fatal.log").string() +
                               ": Символическая ссылка в папке, открытой для записи другим "
                               "пользователям\nСбой лога: "))
      << said;
  EXPECT_TRUE(said.ends_with(
      ": Не является обычным файлом (файл: " + (open_folder / "tool.log").string() + ")\n"))
      << said;
  EXPECT_EQ(FileText(victim), "mine");
  EXPECT_FALSE(fs::exists(fatal_)) << "nothing written elsewhere instead";
}

// A file system that fills up while a line is written. The file size limit of
// the process does to a write what a full disk does: part of it lands.
class FullDisk : public FatalLog {
 protected:
  void SetUp() override {
    FatalLog::SetUp();
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved_), 0);
    old_signal_ = signal(SIGXFSZ, SIG_IGN);  // the failed write reports EFBIG instead
  }
  void TearDown() override {
    Unlimit();
    signal(SIGXFSZ, old_signal_);
    FatalLog::TearDown();
  }
  void Limit(uint64_t bytes) {
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  void Unlimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

  rlimit saved_{};
  sighandler_t old_signal_ = SIG_DFL;
};

TEST_F(FullDisk, APartialLineIsTakenBackAndTheLossNotedOnce) {
  // Long enough that the limit leaves room for the line in "fatal.log".
  std::string old;
  for (int i = 0; i < 100; ++i) old += "01.01.2026 00:00:00: [E] старая\r\n";
  WriteText(path_, old);
  const std::vector<std::string> old_bodies(100, "[E] старая");
  const std::vector<std::string> texts = {"первая", "вторая", "третья", "четвёртая"};
  // Room for the first line and half of the second.
  Limit(old.size() + LineSize(texts[0]) + LineSize(texts[1]) / 2);
  {
    TLog log(path_);
    for (const std::string& text : texts) log.Write(text, llError);
    EXPECT_TRUE(WaitFor([&] { return log.LostLines() == 3; })) << log.LostLines();
    EXPECT_TRUE(log.WriteFailed());
  }
  Unlimit();
  std::vector<std::string> expected = old_bodies;
  expected.push_back("[E] первая");
  EXPECT_EQ(Bodies(FileText(path_)), expected);
  const std::string fatal = FileText(dir_ / "fatal.log");
  const std::string tail = ": " + platform::ErrorText(EFBIG) + " (файл: " + path_ + ")\r\n";
  EXPECT_EQ(fatal.size(), 19 + tail.size()) << "noted once: " << fatal;
  EXPECT_EQ(fatal.substr(19), tail);
  {
    TLog log(path_);
    log.Write("после", llError);
  }
  expected.push_back("[E] после");
  EXPECT_EQ(Bodies(FileText(path_)), expected) << "the next run starts on a line of its own";
}

// Several processes append to one log and rotate it with a small limit.
class SharedLog : public LogFolder {
 protected:
  // Runs the children side by side, each with the same copy of the child
  // program in the test's folder; the archives are made beside the log.
  void RunChildren(int children, int lines, uint64_t max_size) {
    const fs::path child = dir_ / "child";
    fs::copy_file(LOG_WRITER_CHILD, child);
    std::string command;
    for (int c = 0; c < children; ++c)
      command += "timeout 300 '" + child.string() + "' '" + path_ + "' p" + std::to_string(c) +
                 " " + std::to_string(lines) + " " + std::to_string(max_size) + " 100000 & ";
    command += "wait";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  // Every archive, oldest first, then the log; the archive numbers must run
  // from 1 without a gap. Read by Python's zipfile.
  std::string Everything(std::string& numbers) {
    const fs::path out = dir_ / "all.out";
    const std::string command =
        "/usr/bin/python3 -c 'import sys, os, re, zipfile\n"
        "d = sys.argv[1]\n"
        "n = sorted(int(m.group(1)) for m in (re.fullmatch(r\"tool\\.(\\d+)\\.zip\", f) for f in "
        "os.listdir(d)) if m)\n"
        "print(\" \".join(map(str, n)))\n"
        "with open(sys.argv[2], \"wb\") as out:\n"
        "  for k in reversed(n):\n"
        "    z = zipfile.ZipFile(os.path.join(d, \"tool.%d.zip\" % k))\n"
        "    out.write(z.read(z.infolist()[0]))\n"
        "  out.write(open(os.path.join(d, \"tool.log\"), \"rb\").read())' '" +
        dir_.string() + "' '" + out.string() + "'";
    if (FILE* p = popen(command.c_str(), "r")) {
      char buf[65536];
      while (fgets(buf, sizeof buf, p)) numbers += buf;
      pclose(p);
    }
    return FileText(out);
  }
};

TEST_F(SharedLog, TwoProcessesRotatingOneLogLoseNoLine) {
  constexpr int kChildren = 2, kLines = 800;
  RunChildren(kChildren, kLines, 2000);
  std::string numbers;
  const std::string all = Everything(numbers);
  std::istringstream listed(numbers);
  int count = 0;
  for (int n; listed >> n;) ASSERT_EQ(n, ++count) << "archive numbers with a gap: " << numbers;
  EXPECT_GT(count, 5) << "too few rotations to tell";
  std::map<std::string, int> next;
  int total = 0;
  for (const std::string& body : Bodies(all)) {
    char tag[8];
    int i = -1;
    ASSERT_EQ(std::sscanf(body.c_str(), "[I] %7s %d", tag, &i), 2) << "torn: " << body;
    EXPECT_EQ(i, next[tag]++) << tag;
    ++total;
  }
  EXPECT_EQ(total, kChildren * kLines);
}

}  // namespace
