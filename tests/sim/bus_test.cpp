// The line of simulated sensors with the clock in the test's hand: who answers,
// what collides, and how a production line hands over from one sensor to the next.

#include "sim/bus.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using sim::Bus;
using sim::Frame;
using std::chrono::milliseconds;

Frame Request(std::vector<uint8_t> bytes) {
  sim::AppendCrc(bytes);
  return bytes;
}

Frame ReadSn(uint8_t address) {
  return Request({address, 3, 0, 22, 0, 2});
}
Frame WriteRegister(uint8_t address, uint8_t reg, uint8_t value) {
  return Request({address, 0x10, 0, reg, 0, 1, 2, 0, value});
}

// The serial number in a read reply; nullopt for no reply or no valid frame.
std::optional<int32_t> SnOf(const std::optional<sim::Answer>& a) {
  if (!a || !sim::CrcValid(a->bytes) || a->bytes.size() != 9) return std::nullopt;
  const auto& b = a->bytes;
  return static_cast<int32_t>(uint32_t{b[3]} << 24 | uint32_t{b[4]} << 16 | b[5] << 8 | b[6]);
}

sim::SensorConfig At(uint8_t address, int32_t sn) {
  sim::SensorConfig c;
  c.address = address;
  c.serial_number = sn;
  c.restart_ms = 100;
  return c;
}

// count fresh sensors that come at address 1, serial numbers from 1000.
sim::LinePlan Line(int count, int plug_ms) {
  sim::LinePlan plan;
  plan.count = count;
  plan.first = At(1, 1000);
  plan.plug_ms = plug_ms;
  return plan;
}

class BusTest : public ::testing::Test {
 protected:
  std::optional<sim::Answer> Hear(const Frame& f) { return bus.Hear(f, now); }
  Bus bus;
  sim::Clock::time_point now{};
};

TEST_F(BusTest, EachAddressAnswersAsItsOwnSensorAndZeroCollides) {
  bus.Plug(At(3, 300));
  bus.Plug(At(7, 700));
  struct Case {
    uint8_t address;
    std::optional<int32_t> sn;  // nullopt: no valid reply
    size_t senders;
  };
  const Case cases[] = {{3, 300, 1}, {7, 700, 1}, {5, std::nullopt, 0}, {0, std::nullopt, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.address});
    const auto answer = Hear(ReadSn(c.address));
    EXPECT_EQ(SnOf(answer), c.sn);
    EXPECT_EQ(answer ? answer->senders.size() : 0u, c.senders);
    if (c.senders > 1) {
      EXPECT_FALSE(answer->bytes.empty());  // garbage, not silence
    }
  }
  // Both hear a write to 0 and carry it out; their echoes collide.
  const auto echo = Hear(WriteRegister(0, 24, 9));
  ASSERT_TRUE(echo);
  EXPECT_FALSE(sim::CrcValid(echo->bytes));
  for (const auto& s : bus.States()) EXPECT_EQ(s.pending_address, 9);
  // Noise reaches every sensor that listens.
  EXPECT_FALSE(Hear({1, 2, 3}));
  for (const auto& s : bus.States()) EXPECT_EQ(s.counters.dropped, 1u);
}

TEST_F(BusTest, IdenticalRepliesStillCollide) {
  const Frame echo = Request({0, 0x10, 0, 24, 0, 1});
  EXPECT_FALSE(sim::CrcValid(sim::Collide({echo, echo})));
}

TEST_F(BusTest, RestartAndStoreArePerSensor) {
  bus.Plug(At(3, 300));
  bus.Plug(At(7, 700));
  EXPECT_TRUE(Hear(WriteRegister(3, 24, 4)));
  EXPECT_TRUE(Hear(WriteRegister(3, 60, 1)));
  EXPECT_FALSE(Hear(WriteRegister(3, 61, 1)));
  EXPECT_EQ(SnOf(Hear(ReadSn(7))), 700);  // the other one is still there
  EXPECT_EQ(SnOf(Hear(ReadSn(0))), 700);  // the restarting one hears nothing
  now += milliseconds(100);
  EXPECT_EQ(SnOf(Hear(ReadSn(4))), 300);
  EXPECT_FALSE(Hear(ReadSn(3)));
  EXPECT_EQ(bus.States()[0].counters.restarts, 1u);
  EXPECT_EQ(bus.States()[1].counters.restarts, 0u);
}

TEST_F(BusTest, UnplugAndPlug) {
  bus.Plug(At(3, 300));
  EXPECT_FALSE(bus.Unplug(4, now));
  EXPECT_TRUE(bus.Unplug(3, now));
  EXPECT_FALSE(bus.Unplug(3, now));
  EXPECT_FALSE(Hear(ReadSn(0)));
  EXPECT_EQ(bus.First(), nullptr);
  bus.Plug(At(3, 301));
  EXPECT_EQ(SnOf(Hear(ReadSn(0))), 301);
}

TEST_F(BusTest, ProductionLineHandsOverOnceTheMoveIsReadBack) {
  bus.StartLine(Line(3, 500), now);
  for (uint8_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(int{k});
    const uint8_t target = static_cast<uint8_t>(10 + k);
    EXPECT_EQ(SnOf(Hear(ReadSn(0))), 1000 + k);
    // Reads at its old address and a restart without a move keep it on the line.
    EXPECT_EQ(SnOf(Hear(ReadSn(1))), 1000 + k);
    EXPECT_FALSE(Hear(WriteRegister(0, 61, 1)));
    now += milliseconds(100);
    EXPECT_TRUE(Hear(WriteRegister(0, 24, target)));
    EXPECT_TRUE(Hear(WriteRegister(0, 60, 1)));
    EXPECT_FALSE(Hear(WriteRegister(0, 61, 1)));
    now += milliseconds(100);
    EXPECT_EQ(SnOf(Hear(ReadSn(target))), 1000 + k);  // the read-back, its last answer
    EXPECT_FALSE(Hear(ReadSn(target)));
    EXPECT_FALSE(Hear(ReadSn(0)));
    now += milliseconds(499);
    EXPECT_FALSE(Hear(ReadSn(0)));
    now += milliseconds(1);
  }
  now += milliseconds(10000);
  EXPECT_FALSE(Hear(ReadSn(0)));
  EXPECT_TRUE(bus.States().empty());
}

TEST_F(BusTest, UnpluggingALineSensorByHandBringsTheNext) {
  bus.StartLine(Line(2, 0), now);
  EXPECT_TRUE(bus.Unplug(1, now));
  EXPECT_EQ(SnOf(Hear(ReadSn(0))), 1001);
}

}  // namespace
