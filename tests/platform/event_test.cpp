// Events and the waits on them.

#include <gtest/gtest.h>

#include <thread>

#include "platform/event.h"

namespace {

using platform::Event;

// Bounds the last wait, so a set that was lost fails the test instead of hanging it.
constexpr int kHangGuardMs = 30000;

TEST(EventTest, AutoResetIsConsumedByTheWaitManualResetStays) {
  struct Case {
    Event::Mode mode;
    platform::WaitResult second_wait;
  };
  // An auto-reset event is used up by the first wait, so the second one times out. A manual-reset
  // event keeps answering index 0 until Reset.
  for (const Case& c : {Case{Event::Mode::kAutoReset, platform::kWaitTimeout},
                        Case{Event::Mode::kManualReset, 0}}) {
    Event event(c.mode);
    ASSERT_TRUE(event.Valid());
    event.Set();
    EXPECT_EQ(platform::WaitAny({&event}, 0), 0);
    EXPECT_EQ(platform::WaitAny({&event}, 0), c.second_wait);
    event.Reset();
    EXPECT_EQ(platform::WaitAny({&event}, 0), platform::kWaitTimeout);
  }
}

TEST(EventTest, LowestSignalledIndexWins) {
  Event a(Event::Mode::kAutoReset), b(Event::Mode::kAutoReset), c(Event::Mode::kManualReset);
  b.Set();
  c.Set();
  // WaitAny returns the lowest signalled index: b and c are set, so it gives 1 and uses up b.
  // After that, c is manual-reset and keeps giving 2.
  EXPECT_EQ(platform::WaitAny({&a, &b, &c}, 0), 1);
  // b was consumed; c stays set.
  EXPECT_EQ(platform::WaitAny({&a, &b, &c}, 0), 2);
  EXPECT_EQ(platform::WaitAny({&a, &b, &c}, 0), 2);
}

TEST(EventTest, WaitHandleNeverConsumes) {
  Event event(Event::Mode::kAutoReset);
  EXPECT_EQ(platform::WaitHandle(event.Handle(), 0), platform::kWaitTimeout);
  event.Set();
  // Unlike WaitAny, WaitHandle leaves an auto-reset event set, so two zero-timeout waits both see
  // it. An invalid handle is a failure, not a timeout.
  EXPECT_EQ(platform::WaitHandle(event.Handle(), 0), 0);
  EXPECT_EQ(platform::WaitHandle(event.Handle(), 0), 0);
  EXPECT_EQ(platform::WaitHandle(platform::kInvalidHandle, 0), platform::kWaitFailed);
}

TEST(EventTest, WaitHandlesTakesTheLowestAndPassesOverInvalidHandles) {
  Event a(Event::Mode::kManualReset), b(Event::Mode::kManualReset);
  EXPECT_EQ(platform::WaitHandles({platform::kInvalidHandle, a.Handle(), b.Handle()}, 0),
            platform::kWaitTimeout);
  b.Set();
  // The index counts the slot of the invalid handle, so b comes back as 2, not 1.
  EXPECT_EQ(platform::WaitHandles({platform::kInvalidHandle, a.Handle(), b.Handle()}, 0), 2);
  a.Set();
  EXPECT_EQ(platform::WaitHandles({platform::kInvalidHandle, a.Handle(), b.Handle()}, 0), 1);
}

TEST(EventTest, TimeoutEndsAWaitWithNothingSet) {
  Event event(Event::Mode::kManualReset);
  EXPECT_EQ(platform::WaitAny({&event}, 10), platform::kWaitTimeout);
  EXPECT_EQ(platform::WaitHandle(event.Handle(), 10), platform::kWaitTimeout);
}

TEST(EventTest, SetFromAnotherThreadWakesAnEndlessWait) {
  Event data(Event::Mode::kAutoReset), stop(Event::Mode::kManualReset);
  // The set may come before or after the wait starts; either way the endless wait must return
  // stop's index, 1.
  std::thread setter([&] { stop.Set(); });
  EXPECT_EQ(platform::WaitAny({&data, &stop}, platform::kInfinite), 1);
  setter.join();
  // A set that came first is not lost either.
  std::thread early([&] { data.Set(); });
  // The join ends the set before the wait starts, so the auto-reset event must hold it until the
  // wait uses it up.
  early.join();
  EXPECT_EQ(platform::WaitAny({&data}, kHangGuardMs), 0);
}

}  // namespace
