// Failing through the log, and waits that a stop event cuts short.
#include <chrono>
#include <thread>

#include "log/failure.h"
#include "platform/event.h"
#include "platform/file.h"
#include "platform/os_error.h"
#include "tests/support/log_test_util.h"

namespace {

using Failure = LogFolder;
using Clock = std::chrono::steady_clock;

TEST_F(Failure, RaiseLogErrorLogsAndRaisesTheSameText) {
  ScopedGlobalLog scoped(path_);
  scoped.log().SetLevel(llDebug);
  try {
    RaiseLogError("Ошибка CRC");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Ошибка CRC");
    EXPECT_STREQ(e.what(), "Ошибка CRC");
  }
  scoped.Finish();
  const auto bodies = Bodies(FileText(path_));
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(bodies[1], "[E] Ошибка CRC");
}

TEST_F(Failure, RaiseLastLogErrorUsesTheSystemText) {
  ScopedGlobalLog scoped(path_);
  // The system's error for a file that is not there, whatever its code and text.
  platform::OpenForReading((dir_ / "missing").string());
  const int missing = platform::LastError();
  const std::string missing_text = platform::ErrorText(missing);
  ASSERT_FALSE(missing_text.empty());
  struct Case {
    int code;
    std::string text;
  };
  for (const Case& c : {Case{missing, missing_text}, Case{123456, ""}}) {
    platform::SetLastError(c.code);
    try {
      RaiseLastLogError();
      FAIL() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.text);
    }
  }
  scoped.Finish();
  // An error without a system text is an empty message: a bare line.
  EXPECT_EQ(Bodies(FileText(path_)), (std::vector<std::string>{"[E] " + missing_text, ""}));
}

TEST_F(Failure, NothingIsLoggedAtCriticalButTheFailureIsRaised) {
  ScopedGlobalLog scoped(path_);
  scoped.log().SetLevel(llCritical);
  EXPECT_THROW(RaiseLogError("x"), Exception);
  scoped.Finish();
  EXPECT_EQ(FileText(path_), "");
}

TEST(StopEvent, StopRequested) {
  platform::Event event(platform::Event::Mode::kManualReset);
  ASSERT_TRUE(event.Valid());
  EXPECT_FALSE(StopRequested(event.Handle()));
  event.Set();
  EXPECT_TRUE(StopRequested(event.Handle()));
  EXPECT_TRUE(StopRequested(event.Handle()));  // a manual-reset event stays signalled
  EXPECT_FALSE(StopRequested(platform::kInvalidHandle));
  EXPECT_FALSE(StopRequested(987654));  // not an open descriptor
}

TEST_F(Failure, WaitOrStop) {
  ScopedGlobalLog scoped(path_);
  platform::Event event(platform::Event::Mode::kManualReset);
  event.Set();
  // No time to wait: the event is not even looked at.
  EXPECT_NO_THROW(WaitOrStop(0, event.Handle()));
  EXPECT_NO_THROW(WaitOrStop(-5, event.Handle()));
  // Already signalled: raises at once.
  try {
    WaitOrStop(100, event.Handle());
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Принудительное завершение");
  }
  // Without an event it sleeps the whole time; a quiet event lets the time run out.
  platform::Event quiet(platform::Event::Mode::kManualReset);
  for (platform::NativeHandle h : {platform::kInvalidHandle, quiet.Handle()}) {
    const auto start = Clock::now();
    EXPECT_NO_THROW(WaitOrStop(1, h));
    EXPECT_GE(Clock::now() - start, std::chrono::seconds(1));
  }
  scoped.Finish();
  EXPECT_EQ(Bodies(FileText(path_)), (std::vector<std::string>{"[E] Принудительное завершение"}));
}

TEST(StopEvent, SignalFromAnotherThreadEndsTheWait) {
  platform::Event event(platform::Event::Mode::kManualReset);
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    event.Set();
  });
  // Would wait an hour unless the signal cuts it short.
  EXPECT_THROW(WaitOrStop(3600, event.Handle()), Exception);
  stopper.join();
}

}  // namespace
