// Network peers that never stop talking, against the link: data, Telnet
// option requests, a subnegotiation without end, late answers without end.
// Each fails the operation within bounds, and a stop ends it at once. The
// bounds asserted are wide, for a busy machine; the figures go to stdout.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "device/modbus.h"
#include "platform/event.h"
#include "platform/socket.h"
#include "tests/support/failure_of.h"
#include "tests/support/frames.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint8_t kIac = 255, kSb = 250, kSe = 240, kDo = 253, kWill = 251, kNop = 241;

// What the peer does, in order: each phase waits for bytes from the link
// first (when await), then sends its bytes once, or over and over (flood),
// pause_ms apart, until the link hangs up.
struct Phase {
  bool await = true;
  Bytes bytes;
  bool flood = false;
  int pause_ms = 0;
};

// One connection on a free port of 127.0.0.1; never reads beyond what a
// phase awaits. Ends when the link hangs up or the test ends.
class HostilePeer {
 public:
  explicit HostilePeer(std::vector<Phase> phases)
      : listener_(platform::Listener::Listen(0)), phases_(std::move(phases)) {
    thread_ = std::thread([this] { Serve(); });
  }
  ~HostilePeer() {
    stop_.Set();
    thread_.join();
  }
  uint16_t Port() const { return listener_->Port(); }

 private:
  void Serve() {
    const auto client = listener_->Accept(stop_.Handle(), platform::kInfinite);
    if (!client) return;
    for (const Phase& phase : phases_) {
      if (phase.await) {
        uint8_t buffer[512];
        size_t n = 0;
        if (client->ReadSome(buffer, sizeof buffer, n, stop_.Handle(), platform::kInfinite) !=
            platform::Socket::Result::kDone)
          return;
      }
      do {
        if (platform::WaitHandle(stop_.Handle(), phase.pause_ms) == 0) return;
        const auto r = client->Write(phase.bytes.data(), phase.bytes.size(), stop_.Handle(), 50);
        if (r != platform::Socket::Result::kDone && r != platform::Socket::Result::kTimeout) return;
      } while (phase.flood);
    }
    // Then silence until the link hangs up.
    uint8_t buffer[512];
    size_t n = 0;
    while (client->ReadSome(buffer, sizeof buffer, n, stop_.Handle(), platform::kInfinite) ==
           platform::Socket::Result::kDone) {
    }
  }

  std::unique_ptr<platform::Listener> listener_;
  std::vector<Phase> phases_;
  platform::Event stop_{platform::Event::Mode::kManualReset};
  std::thread thread_;
};

Bytes Repeat(const Bytes& unit, size_t times) {
  Bytes out;
  for (size_t i = 0; i < times; ++i) out.insert(out.end(), unit.begin(), unit.end());
  return out;
}

// A server's answers to the line settings of 9600 8N1 without flow control.
Bytes SettingsTaken() {
  Bytes out;
  const std::vector<Bytes> values = {{0, 0, 0x25, 0x80}, {8}, {1}, {1}, {1}};
  for (uint8_t code = 101; code <= 105; ++code) {
    out.insert(out.end(), {kIac, kSb, 44, code});
    out.insert(out.end(), values[code - 101].begin(), values[code - 101].end());
    out.insert(out.end(), {kIac, kSe});
  }
  return out;
}

// An MBAP reply to the transaction before the first one (id 0): late, always.
Bytes LateAnswer() {
  return {0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0x01, 0x03, 0x04, 0x41, 0x48, 0x00, 0x00};
}

struct Case {
  const char* what;
  const char* scheme;
  std::vector<Phase> phases;
};

std::vector<Case> Floods() {
  const Bytes junk = Repeat({0x5A, 0xA5, 0x13}, 1365);
  return {
      {"raw: data without end", "tcp", {{true, junk, true}}},
      {"raw: a byte at a time, never a whole reply", "tcp", {{true, {0x07}, true, 5}}},
      {"Modbus TCP: data without end", "mbtcp", {{true, junk, true}}},
      {"Modbus TCP: late answers without end", "mbtcp", {{true, Repeat(LateAnswer(), 300), true}}},
      {"RFC 2217: option requests without end, never reading",
       "rfc2217",
       {{true, Repeat({kIac, kDo, 5, kIac, kWill, 44}, 700), true}}},
      {"RFC 2217: a subnegotiation without end",
       "rfc2217",
       {{true, {kIac, kSb, 44, 101}}, {false, Bytes(4096, 0x11), true}}},
      {"RFC 2217: Telnet commands without end",
       "rfc2217",
       {{true, Repeat({kIac, kNop}, 2048), true}}},
      {"RFC 2217: a Telnet command at a time, never an answer",
       "rfc2217",
       {{true, {kIac, kNop}, true, 5}}},
      {"RFC 2217: data without end once set up",
       "rfc2217",
       {{true, SettingsTaken()}, {true, junk, true}}},
  };
}

std::string PortOf(const Case& c, const HostilePeer& peer) {
  return std::string(c.scheme) + "://127.0.0.1:" + std::to_string(peer.Port());
}

// Opens the port and reads L; the failure, and how long it took.
std::string ReadL(TModbus& link, const std::string& port, double& seconds) {
  link.SetParity(0);
  link.SetAddress(1);
  link.SetPortName(port);
  const auto start = Clock::now();
  const std::string failure = FailureOf([&] {
    link.Open();
    double l = 0;
    link.ReadL(l);
  });
  seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return failure;
}

TEST(HostilePeer, AFloodFailsTheOperationWithinItsLimit) {
  for (const Case& c : Floods()) {
    SCOPED_TRACE(c.what);
    HostilePeer peer(c.phases);
    TModbus link;
    double seconds = 0;
    const std::string failure = ReadL(link, PortOf(c, peer), seconds);
    EXPECT_NE(failure, kNoFailure);
    EXPECT_LT(seconds, 10.0);
    std::printf("%s: failed after %.3f s (%s)\n", c.what, seconds, failure.c_str());
    link.Close();
  }
}

TEST(HostilePeer, AStopEndsAFloodAtOnce) {
  for (const Case& c : Floods()) {
    SCOPED_TRACE(c.what);
    HostilePeer peer(c.phases);
    TModbus link;
    link.SetReplyTimeout(600000);
    // Stopped while the flood goes on (or, for a flood that failed already, at once).
    Clock::time_point stopped_at{};
    std::thread stopper([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      stopped_at = Clock::now();
      link.RequestStop();
    });
    double seconds = 0;
    const std::string failure = ReadL(link, PortOf(c, peer), seconds);
    const auto ended = Clock::now();
    stopper.join();
    if (failure == "Принудительное завершение") {
      const double after = std::chrono::duration<double>(ended - stopped_at).count();
      EXPECT_LT(after, 10.0);
      std::printf("%s: stopped %.3f s after the stop\n", c.what, after);
    } else {
      // It failed on its own before the stop: within the limit, as above.
      EXPECT_NE(failure, kNoFailure);
      EXPECT_LT(seconds, 10.0);
      std::printf("%s: failed before the stop, after %.3f s (%s)\n", c.what, seconds,
                  failure.c_str());
    }
    link.ClearStop();
    link.Close();
  }
}

}  // namespace
