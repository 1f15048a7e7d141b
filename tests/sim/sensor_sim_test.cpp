// The simulated sensor over its own pseudo-terminal, driven by the real link.

#include <gtest/gtest.h>

#include "device/modbus.h"
#include "platform/failure.h"
#include "platform/posix/pty.h"
#include "sim/sensor_sim.h"
#include "tests/support/failure_of.h"
#include "tests/support/frames.h"
#include "tests/support/sensor_values.h"
#include "tests/support/wait_for.h"

namespace {

sim::SensorConfig Config() {
  sim::SensorConfig c;
  c.address = 5;
  c.displacement = 12.5f;
  c.temperature = -3.25f;
  c.version = 0x0A05;
  c.serial_number = -2;
  // restart_ms here sets how long a reboot keeps the sensor silent in the restart tests, unless a
  // test sets it again.
  c.restart_ms = 300;
  return c;
}

// Starts the sensor and opens the link on it at the sensor's address 5.
void StartAndOpen(sim::SensorSim& sensor, TModbus& link) {
  // DevicePath is read only after Start, and the link opens that path.
  sensor.Start();
  link.SetParity(0);
  link.SetPortName(sensor.DevicePath());
  link.SetAddress(5);
  link.Open();
}

class SensorSimTest : public ::testing::Test {
 protected:
  // Members are built before SetUp, so every test starts with a running sensor and an open link at
  // address 5.
  void SetUp() override { StartAndOpen(sensor, link); }

  // One raw frame out, the raw reply back (empty when the sensor stays silent).
  Bytes Exchange(const Bytes& request) {
    // Sends the bytes as given, CRC included, so malformed frames can be tested.
    link.Send(request.data(), static_cast<uint32_t>(request.size()));
    Bytes reply(TModbus::kReplyBufferSize);
    uint32_t count = 0;
    try {
      // Any Exception, a timeout included, becomes an empty reply, which the tables write as no
      // reply.
      link.Receive(reply.data(), static_cast<uint32_t>(reply.size()), count, 200);
    } catch (const Exception&) {
      return {};
    }
    reply.resize(count);
    return reply;
  }

  sim::SensorSim sensor{Config()};
  // Declared after sensor, so the link is destroyed first and the sensor outlives it.
  TModbus link;
};

TEST_F(SensorSimTest, CommandsReadTheRegisterMapAtItsAddressAndAtZero) {
  // Address 0 reaches the sensor whatever its own address is, so both addresses must give the same
  // values.
  for (uint8_t address : {5, 0}) {
    SCOPED_TRACE(address);
    link.SetAddress(address);
    EXPECT_EQ(ReadValues(link), (SensorValues{12.5, -3.25, 0x0A05, -2, 5}));
  }
  link.SetAddress(6);
  EXPECT_EQ(FailureOf([&] {
              double l;
              link.ReadL(l);
            }),
            "Таймаут чтения");
}

TEST_F(SensorSimTest, FramesGetTheRepliesOfAModbusSlave) {
  struct Case {
    const char* what;
    Bytes request;
    Bytes reply;  // empty: no reply
  };
  // Exception replies set the high bit of the function and carry the standard Modbus codes: 1 for
  // the function, 2 for the address, 3 for the value. A bad CRC and another slave's address get no
  // reply at all.
  const Case cases[] = {
      {"read L", WithCrc({5, 3, 0, 2, 0, 2}), WithCrc({5, 3, 4, 0x41, 0x48, 0, 0})},
      {"read 22-24 at once", WithCrc({5, 3, 0, 22, 0, 3}),
       WithCrc({5, 3, 6, 0xFF, 0xFF, 0xFF, 0xFE, 0, 5})},
      {"address 0 gets a reply from 0", WithCrc({0, 3, 0, 20, 0, 1}), WithCrc({0, 3, 2, 10, 5})},
      {"unknown register", WithCrc({5, 3, 0, 21, 0, 1}), WithCrc({5, 0x83, 2})},
      {"range across a gap", WithCrc({5, 3, 0, 4, 0, 3}), WithCrc({5, 0x83, 2})},
      {"no registers", WithCrc({5, 3, 0, 2, 0, 0}), WithCrc({5, 0x83, 3})},
      {"function 4", WithCrc({5, 4, 0, 2, 0, 2}), WithCrc({5, 0x84, 1})},
      {"function 6", WithCrc({5, 6, 0, 24, 0, 9}), WithCrc({5, 0x86, 1})},
      {"write a read-only register", WithCrc({5, 0x10, 0, 2, 0, 1, 2, 0, 1}),
       WithCrc({5, 0x90, 2})},
      {"address 0 is no address", WithCrc({5, 0x10, 0, 24, 0, 1, 2, 0, 0}), WithCrc({5, 0x90, 3})},
      {"byte count off", WithCrc({5, 0x10, 0, 24, 0, 1, 4, 0, 7}), WithCrc({5, 0x90, 3})},
      {"store with 0", WithCrc({5, 0x10, 0, 60, 0, 1, 2, 0, 0}), WithCrc({5, 0x90, 3})},
      {"short read request", WithCrc({5, 3, 0, 2}), WithCrc({5, 0x83, 3})},
      {"write address echoes", WithCrc({5, 0x10, 0, 24, 0, 1, 2, 0, 7}),
       WithCrc({5, 0x10, 0, 24, 0, 1})},
      {"bad CRC", {5, 3, 0, 2, 0, 2, 0x00, 0x00}, {}},
      {"another address", WithCrc({6, 3, 0, 2, 0, 2}), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Exchange(c.request), c.reply);
  }
  // The echoed write of 7 only set a pending address; the active one stays 5 until a restart.
  EXPECT_EQ(sensor.PendingAddress(), 7);
  EXPECT_EQ(sensor.Address(), 5);
}

TEST_F(SensorSimTest, NewAddressHoldsAfterRestartOnlyWhenStored) {
  // The second pass starts from whatever address the first pass left.
  for (bool store : {false, true}) {
    SCOPED_TRACE(store);
    const uint8_t before = sensor.Address();
    const uint64_t restarts = sensor.GetCounters().restarts;
    link.SetAddress(0);
    link.WriteAddr(77);
    if (store) link.SaveSettings();
    // Reboot gets no reply, so the link reports its timeout failure; the restart counter then
    // shows that the sensor did restart.
    EXPECT_EQ(FailureOf([&] { link.Reboot(); }), "Таймаут чтения");
    EXPECT_EQ(sensor.GetCounters().restarts, restarts + 1);
    // Restarts last restart_ms, 300, so the test waits before it reads back.
    ASSERT_TRUE(WaitFor([&] { return !sensor.Restarting(); }));
    const uint8_t expected = store ? 77 : before;
    EXPECT_EQ(sensor.Address(), expected);
    EXPECT_EQ(sensor.PendingAddress(), expected);
    uint8_t read = 0;
    link.SetAddress(expected);
    link.ReadAddr(read);
    EXPECT_EQ(read, expected);
    if (store) {
      link.SetAddress(before);
      // Once 77 is stored, the old address gets no answer.
      EXPECT_EQ(FailureOf([&] { link.ReadAddr(read); }), "Таймаут чтения");
    }
  }
}

TEST_F(SensorSimTest, HearsNothingWhileRestartingThenIgnoresAsTold) {
  // A restart of 60 s keeps the sensor off for the rest of the test.
  sensor.SetRestartMs(60000);
  sensor.IgnoreAfterRestart(2);
  link.SetAddress(0);
  EXPECT_EQ(FailureOf([&] { link.Reboot(); }), "Таймаут чтения");
  const uint64_t frames = sensor.GetCounters().frames;
  uint8_t addr = 0;
  EXPECT_EQ(FailureOf([&] { link.ReadAddr(addr); }), "Таймаут чтения");
  // The frame counter does not move, so input during a restart is discarded before any framing.
  EXPECT_EQ(sensor.GetCounters().frames, frames);  // switched off: not even seen
  EXPECT_TRUE(sensor.Restarting());

  // A fresh sensor whose restart is short: the first two requests after it go unanswered.
  sim::SensorSim quick(Config());
  quick.SetRestartMs(0);
  // With no restart time and two requests to ignore, the reads that follow time out twice and then
  // succeed.
  quick.IgnoreAfterRestart(2);
  quick.Start();
  link.Close();
  link.SetPortName(quick.DevicePath());
  link.Open();
  EXPECT_EQ(FailureOf([&] { link.Reboot(); }), "Таймаут чтения");
  ASSERT_TRUE(WaitFor([&] { return !quick.Restarting(); }));
  for (const char* expected : {"Таймаут чтения", "Таймаут чтения", kNoFailure})
    EXPECT_EQ(FailureOf([&] { link.ReadAddr(addr); }), expected);
}

TEST_F(SensorSimTest, FaultsBreakRepliesAsTheLinkSeesThem) {
  struct Case {
    sim::Fault fault;
    const char* failure;  // kNoFailure: ReadL succeeds
  };
  const Case cases[] = {
      {sim::Fault::kNone, kNoFailure},
      {sim::Fault::kSilent, "Таймаут чтения"},
      {sim::Fault::kException, "Ошибка данных"},
      {sim::Fault::kBadCrc, "Ошибка CRC"},
      {sim::Fault::kWrongAddress, "Неверный адрес"},
      {sim::Fault::kSplitReply, "Ошибка пакета"},
      {sim::Fault::kLateReply, "Таймаут чтения"},
      {sim::Fault::kGarbage, "Неверный адрес"},
      {sim::Fault::kFunction4, kNoFailure},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    // A fresh sensor per fault, so no late byte of one case reaches the next.
    sim::SensorSim faulty(Config());
    // The fault is set before Start, so the first request already meets it.
    faulty.SetFault(c.fault);
    faulty.Start();
    TModbus m;
    m.SetParity(0);
    m.SetPortName(faulty.DevicePath());
    m.SetAddress(5);
    m.Open();
    double l = 0;
    // kGarbage fails as a wrong address, and kFunction4 passes because the link accepts function 4
    // in a reply to a read.
    EXPECT_EQ(FailureOf([&] { m.ReadL(l); }), c.failure);
    if (std::string(c.failure) == kNoFailure) {
      EXPECT_EQ(l, 12.5);
    }
  }
}

TEST_F(SensorSimTest, FunctionFourRepliesOnlyToReads) {
  sensor.SetFault(sim::Fault::kFunction4);
  // Under kFunction4 a read is answered with function 4 instead of 3, while the reply to the write
  // below keeps function 0x10.
  EXPECT_EQ(Exchange(WithCrc({5, 3, 0, 20, 0, 1})), WithCrc({5, 4, 2, 10, 5}));
  EXPECT_EQ(Exchange(WithCrc({5, 0x10, 0, 24, 0, 1, 2, 0, 5})), WithCrc({5, 0x10, 0, 24, 0, 1}));
}

TEST_F(SensorSimTest, NoiseOnTheLineLeavesItAnswering) {
  Bytes flood(3000);
  // The flood repeats i * 37 + 11, reduced to a byte.
  for (size_t i = 0; i < flood.size(); ++i) flood[i] = static_cast<uint8_t>(i * 37 + 11);
  const Bytes noises[] = {
      flood,
      {0x05},
      {0x05, 0x03, 0x00},
      {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
      WithCrc(Bytes(300, 0x05)),  // a valid CRC, but longer than any frame
  };
  for (const auto& noise : noises) {
    SCOPED_TRACE(noise.size());
    const uint64_t dropped = sensor.GetCounters().dropped;
    link.Send(noise.data(), static_cast<uint32_t>(noise.size()));
    // Each burst of noise counts as exactly one dropped frame, and the sensor then answers a
    // normal read.
    ASSERT_TRUE(WaitFor([&] { return sensor.GetCounters().dropped == dropped + 1; }));
    double l = 0;
    link.ReadL(l);
    EXPECT_EQ(l, 12.5);
  }
}

TEST_F(SensorSimTest, ValuesChangeWhileItRuns) {
  // The setters act on the running sensor; the register reads below see the new values without a
  // restart.
  sensor.SetDisplacement(-0.125f);
  sensor.SetTemperature(99.5f);
  sensor.SetVersion(0x0102);
  sensor.SetSerialNumber(123456);
  EXPECT_EQ(Exchange(WithCrc({5, 3, 0, 2, 0, 4})),
            WithCrc({5, 3, 8, 0xBE, 0x00, 0, 0, 0x42, 0xC7, 0, 0}));
  EXPECT_EQ(Exchange(WithCrc({5, 3, 0, 20, 0, 1})), WithCrc({5, 3, 2, 1, 2}));
  EXPECT_EQ(Exchange(WithCrc({5, 3, 0, 22, 0, 2})), WithCrc({5, 3, 4, 0x00, 0x01, 0xE2, 0x40}));
}

TEST(SensorSimLifetime, StopsDuringALateReply) {
  sim::SensorSim sensor(Config());
  sensor.SetFault(sim::Fault::kLateReply);
  sensor.SetLateMs(600000);
  sensor.Start();
  TModbus link;
  link.SetParity(0);
  link.SetPortName(sensor.DevicePath());
  link.SetAddress(5);
  link.Open();
  double l = 0;
  EXPECT_EQ(FailureOf([&] { link.ReadL(l); }), "Таймаут чтения");
  // The wait makes sure Stop comes while the late reply is still pending.
  ASSERT_TRUE(WaitFor([&] { return sensor.GetCounters().requests == 1; }));
  sensor.Stop();  // must not wait for the reply
  // The second call checks that Stop can safely be called again on a sensor that is already
  // stopped.
  sensor.Stop();
}

}  // namespace

namespace {

TEST(SensorSimDevice, ServesAnExistingTerminal) {
  // The test is the bus master on the master end; the sensor opens the slave as a device.
  platform::Pty line;
  ASSERT_TRUE(line.Valid());
  sim::SensorSim sensor(Config());
  // StartOnDevice serves the given terminal, and DevicePath reports that same path.
  sensor.StartOnDevice(line.SlavePath());
  EXPECT_EQ(sensor.DevicePath(), line.SlavePath());
  const Bytes request = WithCrc({0, 3, 0, 24, 0, 1});
  ASSERT_TRUE(platform::WriteBytes(line.MasterFd(), request.data(), request.size(), 5000));
  const Bytes expected = WithCrc({0, 3, 2, 0, 5});
  Bytes reply;
  uint8_t buffer[64];
  // Read in a loop because the terminal may deliver the reply in pieces.
  while (reply.size() < expected.size()) {
    const int n = platform::ReadWithin(line.MasterFd(), buffer, sizeof buffer, 30000,
                                       platform::kInvalidHandle);
    ASSERT_GT(n, 0);
    reply.insert(reply.end(), buffer, buffer + n);
  }
  EXPECT_EQ(reply, expected);
}

}  // namespace

namespace {

// A sensor that answers a complete request without waiting for the frame gap
// still answers reads and writes exactly as the one that waits.
TEST(SensorSimAtOnce, AnswersCompleteRequestsAlike) {
  sim::SensorConfig config = Config();
  config.answer_at_once = true;
  sim::SensorSim sensor(config);
  TModbus link;
  StartAndOpen(sensor, link);
  double l = 0;
  link.ReadL(l);
  EXPECT_EQ(l, 12.5);
  // Only a write of the address, with no store; register 24 then reads back the pending address 7
  // while the link still talks to address 5.
  link.WriteAddr(7);
  uint8_t address = 0;
  link.ReadAddr(address);
  EXPECT_EQ(address, 7);
  // A request cut short is still ended by the silence, and dropped.
  const uint64_t dropped = sensor.GetCounters().dropped;
  const uint8_t half[] = {5, 3, 0, 2};
  link.Send(half, sizeof half);
  // An incomplete request can only end in silence, and it is then counted as dropped.
  EXPECT_TRUE(WaitFor([&] { return sensor.GetCounters().dropped == dropped + 1; }));
  link.ReadL(l);
  EXPECT_EQ(l, 12.5);
}

}  // namespace
