// A close request from outside reaches the callback and the event.

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

#include "platform/close_request.h"

namespace {

// The callback is a plain function with no context, so it counts into a global; each round of the
// loop sets it back to zero before raising.
std::atomic<int> g_calls{0};

void CountCall() {
  g_calls.fetch_add(1);
}

TEST(CloseRequestTest, EachRequestSignalSetsTheEventAndCallsBack) {
  for (const int sig : {SIGINT, SIGTERM}) {
    g_calls = 0;
    platform::CloseRequest request(CountCall);
    ASSERT_TRUE(request.Valid());
    EXPECT_FALSE(request.Pending());
    // std::raise does not return until the handler has returned, so the count and the event can be
    // checked right after it.
    ASSERT_EQ(std::raise(sig), 0);
    EXPECT_EQ(g_calls.load(), 1) << sig;
    EXPECT_TRUE(request.Pending()) << sig;
    EXPECT_EQ(platform::WaitHandle(request.Requested().Handle(), 0), 0);
    // Reset clears the event by hand. The request is then destroyed at the end of the loop body,
    // before the next signal is raised.
    request.Requested().Reset();
    EXPECT_FALSE(request.Pending());
  }
}

TEST(CloseRequestTest, WithoutCallbackOnlyTheEvent) {
  platform::CloseRequest request;
  ASSERT_TRUE(request.Valid());
  ASSERT_EQ(std::raise(SIGTERM), 0);
  EXPECT_TRUE(request.Pending());
}

TEST(CloseRequestTest, DefaultHandlingComesBackAtTheEnd) {
  { platform::CloseRequest request; }
  // EXPECT_EXIT runs the raise in a child process. The request was already destroyed in the scope
  // above, so SIGTERM's default action must kill that child.
  EXPECT_EXIT(std::raise(SIGTERM), ::testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
