// A close request from outside reaches the callback and the event.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/close_request.h"

namespace {

std::atomic<int> g_calls{0};

void CountCall() {
  g_calls.fetch_add(1);
}

TEST(CloseRequestTest, EachRequestSignalSetsTheEventAndCallsBack) {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    g_calls = 0;
    platform::CloseRequest request(CountCall);
    ASSERT_TRUE(request.Valid());
    EXPECT_FALSE(request.Pending());
    ASSERT_EQ(std::raise(sig), 0);
    EXPECT_EQ(g_calls.load(), 1) << sig;
    EXPECT_TRUE(request.Pending()) << sig;
    EXPECT_EQ(platform::WaitHandle(request.Requested().Handle(), 0), 0);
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
  EXPECT_EXIT(std::raise(SIGTERM), ::testing::KilledBySignal(SIGTERM), "");
}

TEST(CloseRequestTest, AWriteToAPipeNobodyReadsFailsInsteadOfKilling) {
  EXPECT_EXIT(
      {
        { platform::CloseRequest request; }
        int ends[2];
        if (pipe(ends) != 0) std::_Exit(3);
        close(ends[0]);
        const bool failed = write(ends[1], "x", 1) < 0 && errno == EPIPE;
        std::_Exit(failed ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
