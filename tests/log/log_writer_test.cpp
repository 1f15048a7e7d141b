// The writer thread: the file, order under concurrency, draining, failures.
#include <regex>
#include <thread>

#include "log/log.h"
#include "log/log_queue.h"
#include "log/log_thread.h"
#include "platform/exe_path.h"
#include "platform/file.h"
#include "platform/os_error.h"
#include "tests/support/log_test_util.h"

namespace {

using LogWriter = LogFolder;

// The log appends after existing bytes and adds no line end of its own before its first line.
TEST_F(LogWriter, AppendsToAnExistingFile) {
  WriteText(path_, "old content without line end");
  {
    TLog log(path_);
    log.Write("new", llError);
  }
  const std::string content = FileText(path_);
  ASSERT_EQ(content.rfind("old content without line end", 0), 0u);
  // 28 is the length of the old text, and 19 is the length of the stamp that follows it directly.
  EXPECT_EQ(content.substr(28 + 19), ": [E] new\r\n");
}

// Four threads write at once, and the per-thread numbering reveals any lost, doubled, reordered or
// torn line.
TEST_F(LogWriter, ManyThreadsLoseNothingTearNothingKeepOrder) {
  constexpr int kThreads = 4, kLines = 5000;
  {
    TLog log(path_);
    log.SetLevel(llInfo);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&log, t] {
        for (int i = 0; i < kLines; ++i)
          log.Write("поток " + std::to_string(t) + " строка " + std::to_string(i), llInfo);
      });
    for (auto& th : threads) th.join();
  }
  std::vector<int> next(kThreads, 0);
  int lines = 0;
  const std::regex line(R"(\[I\] поток (\d+) строка (\d+))");
  for (const std::string& body : Bodies(FileText(path_))) {
    // Skips a level-change line if one is written.
    if (body.rfind("[I] Установлен", 0) == 0) continue;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(body, m, line)) << body;
    const int t = std::stoi(m[1]), i = std::stoi(m[2]);
    ASSERT_GE(t, 0);
    ASSERT_LT(t, kThreads);
    // Each thread's lines must appear in that thread's own order with no gap, however they
    // interleave with other threads.
    ASSERT_EQ(i, next[t]) << "thread " << t;
    ++next[t];
    ++lines;
  }
  EXPECT_EQ(lines, kThreads * kLines);
}

// The texts differ, so none is collapsed, and all 100000 must be on disk once the destructor
// returns.
TEST_F(LogWriter, EveryQueuedLineIsWrittenBeforeDestructionReturns) {
  constexpr int kLines = 100000;
  {
    TLog log(path_);
    log.SetLevel(llWarning);
    for (int i = 0; i < kLines; ++i) log.Write(std::to_string(i), llWarning);
  }
  const auto bodies = Bodies(FileText(path_));
  ASSERT_EQ(bodies.size(), static_cast<size_t>(kLines));
  EXPECT_EQ(bodies.back(), "[W] " + std::to_string(kLines - 1));
}

// The folder does not exist, so opening fails; each such log must leave exactly one line in the
// fatal file, and its calls must still return.
TEST_F(FatalLog, UnopenableLogLeavesOneLinePerFailureAndLoggingGoesOn) {
  const std::string bad = (dir_ / "no such folder" / "tool.log").string();
  for (int run = 0; run < 2; ++run) {
    TLog log(bad);
    WaitEnded(log);
    log.Write("still returns", llError);
    log.SetLevel(llDebug);
  }
  const std::string content = FileText(fatal_);
  // Repeats the failed open so that the expected error text is the system's own.
  platform::OpenForAppend(bad);  // the system's own error for that path
  const std::string tail =
      ": " + platform::ErrorText(platform::LastError()) + " (файл: " + bad + ")\r\n";
  // Two lines of stamp plus tail, one per run; Write and SetLevel after the failure add nothing to
  // the fatal file.
  ASSERT_EQ(content.size(), 2 * (19 + tail.size())) << content;
  EXPECT_EQ(content.substr(19, tail.size()), tail);
  EXPECT_EQ(content.substr(19 + tail.size() + 19), tail);
  // The missing folder is not created.
  EXPECT_FALSE(std::filesystem::exists(bad));
}

// Once the writer has ended, Write keeps queueing up to kQueueCapAfterEnd lines and counts each
// further line as dropped.
TEST_F(FatalLog, QueueOfAnEndedWriterIsBounded) {
  TLog log((dir_ / "missing" / "x.log").string());
  WaitEnded(log);
  const size_t extra = 10;
  for (size_t i = 0; i < TLogThread::kQueueCapAfterEnd + extra; ++i)
    log.Write(std::to_string(i), llError);
  EXPECT_EQ(log.DroppedLines(), extra);
}

TEST(LogWriterAlone, WithoutAFileEndsAtOnceAndOpensNothing) {
  TLogThread writer;
  while (!writer.Ended()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // This line is added after the end but under the cap, so it is not counted as dropped.
  writer.Add("kept in the queue, never written\r\n", true);
  EXPECT_EQ(writer.Dropped(), 0u);
}

TEST(LogQueue, FirstInFirstOutWithFlushFlags) {
  TLogListL queue;
  queue.Add("a\r\n", false);
  queue.Add("bb\r\n", true);
  TLogBatch batch;
  // TakeAll moves every queued line into the batch with its flush flag, and the queue stays open
  // for later adds.
  queue.TakeAll(batch);
  queue.Add("c\r\n", false);
  ASSERT_EQ(batch.Count(), 2u);
  EXPECT_EQ(batch.Line(0), "a\r\n");
  EXPECT_FALSE(batch.Flush(0));
  EXPECT_EQ(batch.Line(1), "bb\r\n");
  EXPECT_TRUE(batch.Flush(1));
  // Run joins the lines of a range in order.
  EXPECT_EQ(batch.Run(0, 2), "a\r\nbb\r\n");
  // A second take holds only what came after the first, in a reused buffer.
  queue.TakeAll(batch);
  ASSERT_EQ(batch.Count(), 1u);
  EXPECT_EQ(batch.Line(0), "c\r\n");
  queue.TakeAll(batch);
  EXPECT_TRUE(batch.Empty());
  EXPECT_EQ(queue.Size(), 0u);
}

// The global Log writes to the executable's path with the extension changed to .log, and it starts
// at llError.
TEST(GlobalLog, LivesBesideTheExecutableAtErrorLevel) {
  ASSERT_NE(Log, nullptr);
  EXPECT_EQ(Log->GetFileName(), platform::ChangeExtension(platform::ExecutablePath(), ".log"));
  EXPECT_EQ(Log->GetLevel(), llError);
  // Only the part after the last dot of the file name is replaced; a dot in a folder name is not.
  EXPECT_EQ(platform::ChangeExtension("/a/b.c/tool", ".log"), "/a/b.c/tool.log");
  EXPECT_EQ(platform::ChangeExtension("/a/tool.exe", ".log"), "/a/tool.log");
}

}  // namespace
