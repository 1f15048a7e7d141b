// The link over real pseudo-terminals against a scripted far end.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>

#include "device/modbus.h"
#include "device/transport.h"
#include "platform/failure.h"
#include "platform/os_error.h"
#include "tests/support/failure_of.h"
#include "tests/support/frames.h"
#include "tests/support/log_capture.h"
#include "tests/support/pty_peer.h"
#include "tests/support/test_folder.h"

namespace {

using Clock = std::chrono::steady_clock;
using Lines = std::vector<std::string>;

// Answers every request at once with the same reply.
PtyPeer::Script Always(Bytes reply) {
  // The reply is captured by value, so the script keeps its own copy after the caller's argument
  // is gone. Each request gets one part with no pause.
  return [reply](const Bytes&) { return std::vector<ReplyPart>{{0, reply}}; };
}

// Returning no parts means the peer reads every request and never answers. The tests use this to
// reach the link's timeout, stop and hang-up paths.
PtyPeer::Script Silent() {
  return [](const Bytes&) { return std::vector<ReplyPart>{}; };
}

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class LinkTest : public ::testing::Test {
 protected:
  // Parity is set while the port is still closed, so Open applies it when it configures the line.
  // Open throws on failure, which fails the calling test.
  void OpenOn(PtyPeer& peer) {
    link.SetParity(0);
    link.SetPortName(peer.SlavePath());
    link.Open();
  }

  // Captures the log for the whole test under the test's name. Tests that need only one case's
  // lines make their own LogCapture instead.
  LogCapture capture{TestName()};
  TModbus link;
};

// One command's round trip. run performs it and returns its result as text, request is the exact
// frame the peer must receive, and reply is what the peer answers. info_line is the info-level
// line expected after the reply dump.
struct CommandCase {
  const char* what;
  std::function<std::string(TModbus&)> run;  // the decoded value as text
  Bytes request;
  Bytes reply;
  const char* info_line;
};

TEST_F(LinkTest, EveryCommandFramesDecodesAndLogs) {
  const CommandCase cases[] = {
      {"ReadL",
       [](TModbus& m) {
         double v = 0;
         m.ReadL(v);
         return std::to_string(v);
       },
       {0x01, 0x03, 0x00, 0x02, 0x00, 0x02, 0x65, 0xCB},
       {0x01, 0x03, 0x04, 0x41, 0x48, 0x00, 0x00, 0x6E, 0x19},
       "[I] Принято: L=12.500"},
      {"ReadT",
       [](TModbus& m) {
         double v = 0;
         m.ReadT(v);
         return std::to_string(v);
       },
       {0x01, 0x03, 0x00, 0x04, 0x00, 0x02, 0x85, 0xCA},
       WithCrc({0x01, 0x03, 0x04, 0xC1, 0xA4, 0x00, 0x00}),  // -20.5
       "[I] Принято: T=-20.5"},
      {"ReadVer",
       [](TModbus& m) {
         uint16_t v = 0;
         m.ReadVer(v);
         return std::to_string(v);
       },
       {0x01, 0x03, 0x00, 0x14, 0x00, 0x01, 0xC4, 0x0E},
       {0x01, 0x03, 0x02, 0x01, 0x02, 0x38, 0x15},
       "[I] Принято: Ver=1.2"},
      {"ReadSN",
       [](TModbus& m) {
         int32_t v = 0;
         m.ReadSN(v);
         return std::to_string(v);
       },
       {0x01, 0x03, 0x00, 0x16, 0x00, 0x02, 0x25, 0xCF},
       WithCrc({0x01, 0x03, 0x04, 0xFF, 0xFF, 0xFF, 0xFE}),
       "[I] Принято: SN=-2"},
      {"ReadAddr",
       [](TModbus& m) {
         uint8_t v = 0;
         m.ReadAddr(v);
         return std::to_string(v);
       },
       {0x01, 0x03, 0x00, 0x18, 0x00, 0x01, 0x04, 0x0D},
       {0x01, 0x03, 0x02, 0x00, 0x05, 0x78, 0x47},
       "[I] Принято: Addr=5"},
      {"WriteAddr",
       [](TModbus& m) {
         m.WriteAddr(5);
         return std::to_string(m.GetAddress());
       },
       {0x01, 0x10, 0x00, 0x18, 0x00, 0x01, 0x02, 0x00, 0x05, 0x65, 0x8B},
       {0x01, 0x10, 0x00, 0x18, 0x00, 0x01, 0x81, 0xCE},
       "[I] Записано: Addr=5"},
      {"SaveSettings",
       [](TModbus& m) {
         m.SaveSettings();
         return std::string("-");
       },
       {0x01, 0x10, 0x00, 0x3C, 0x00, 0x01, 0x02, 0x00, 0x01, 0x62, 0xAC},
       WithCrc({0x01, 0x10, 0x00, 0x3C, 0x00, 0x01}),
       "[I] Настройки сохранены прибором"},
  };
  // The values are matched to cases by index. ReadVer's 0x0102 comes out as 258, while the log
  // shows it as Ver=1.2. WriteAddr returns GetAddress, which stays at 1 because writing the
  // sensor's address does not change the unit the link addresses.
  const std::string expected_values[] = {"12.500000", "-20.500000", "258", "-2", "5", "1", "-"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const CommandCase& c = cases[i];
    SCOPED_TRACE(c.what);
    LogCapture log(std::string("command_") + c.what);
    // A new peer is made for each case, so Requests() holds only this case's frame.
    PtyPeer peer(Always(c.reply));
    OpenOn(peer);
    EXPECT_EQ(c.run(link), expected_values[i]);
    // The link is closed before the log is checked, so the last of the four tail lines is the
    // close message.
    link.Close();
    ASSERT_EQ(peer.Requests().size(), 1u);
    EXPECT_EQ(peer.Requests()[0], c.request);
    const Lines lines = log.Lines();
    // Only the last four lines are compared. The earlier lines from the open carry the
    // pseudo-terminal's path.
    const Lines tail(lines.end() - 4, lines.end());
    EXPECT_EQ(tail,
              (Lines{"[D] Передано: " + TModbus::HexDump(c.request.data(), int(c.request.size())),
                     "[D] Принято: " + TModbus::HexDump(c.reply.data(), int(c.reply.size())),
                     c.info_line, "[D] Порт закрыт"}));
  }
}

TEST_F(LinkTest, RebootAnnouncesItselfFirst) {
  // WithCrc appends the checksum, so only the first six bytes of the reply are written out here.
  const Bytes reply = WithCrc({0x01, 0x10, 0x00, 0x3D, 0x00, 0x01});
  PtyPeer peer(Always(reply));
  OpenOn(peer);
  // The info line announcing the reboot must come before the frame is sent, as the expected tail
  // shows.
  link.Reboot();
  link.Close();
  const Lines lines = capture.Lines();
  const Lines tail(lines.end() - 4, lines.end());
  EXPECT_EQ(tail,
            (Lines{"[I] Попытка перезагрузки...", "[D] Передано: 01 10 00 3D 00 01 02 00 01 63 7D",
                   "[D] Принято: " + TModbus::HexDump(reply.data(), int(reply.size())),
                   "[D] Порт закрыт"}));
}

TEST_F(LinkTest, OpenLogsItsSteps) {
  PtyPeer peer(Silent());
  link.SetPortName(peer.SlavePath());
  link.Open();
  // A second Open, or SetPortName with the current name on an open port, logs nothing. A second
  // Close logs nothing either, so the log holds exactly one open sequence and one close.
  link.Open();                         // already open: nothing more
  link.SetPortName(peer.SlavePath());  // same name: nothing
  EXPECT_TRUE(link.IsOpen());
  link.Close();
  link.Close();
  EXPECT_FALSE(link.IsOpen());
  EXPECT_EQ(capture.Lines(), (Lines{"[D] Открываем порт " + peer.SlavePath(), "[D] Порт открыт",
                                    "[D] Скорость порта: 9600", "[D] Порт закрыт"}));
}

TEST_F(LinkTest, NewNameWhileOpenReopens) {
  PtyPeer first(Silent()), second(Silent());
  OpenOn(first);
  // A different name while the port is open closes the first port and opens the second at once,
  // leaving the link open.
  link.SetPortName(second.SlavePath());
  EXPECT_TRUE(link.IsOpen());
  link.Close();
  const Lines lines = capture.Lines();
  // The five-line tail is the first port's close, the second port's full open sequence, then the
  // final close.
  const Lines tail(lines.end() - 5, lines.end());
  EXPECT_EQ(tail, (Lines{"[D] Порт закрыт", "[D] Открываем порт " + second.SlavePath(),
                         "[D] Порт открыт", "[D] Скорость порта: 9600", "[D] Порт закрыт"}));
}

TEST_F(LinkTest, ParityOnAClosedPortIsAppliedAtOpen) {
  PtyPeer peer(Silent());
  // Set while closed, parity is only stored, and GetParity reports it. Setting it again while open
  // reconfigures the line at once. The speed line is therefore logged twice, once for each
  // configuration.
  link.SetParity(1);
  link.SetPortName(peer.SlavePath());
  EXPECT_EQ(link.GetParity(), 1);
  link.Open();
  link.SetParity(4);  // applied at once
  link.Close();
  const Lines lines = capture.Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "[D] Скорость порта: 9600"), 2);
}

// A line that opens but refuses every setting, as a device that is no terminal would.
class RefusingLine : public ITransport, public ISerialLine {
 public:
  // Returns itself as the serial line, so the link reaches Configure, SetTimeouts and Purge on the
  // same object.
  ISerialLine* SerialLine() override { return this; }
  bool Configure(int32_t, int32_t) override { return Refuse(); }
  bool SetTimeouts() override { return Refuse(); }
  bool Purge() override { return Refuse(); }
  TransportResult Send(const uint8_t*, size_t, platform::NativeHandle, int) override {
    return TransportResult::kFailed;
  }
  TransportResult Receive(uint8_t*, size_t, size_t&, platform::NativeHandle, int, int) override {
    return TransportResult::kFailed;
  }

 private:
  // Sets ENOTTY as the last OS error before returning false, so the failure the link reports is
  // that error's text.
  static bool Refuse() {
    platform::SetLastError(ENOTTY);
    return false;
  }
};

TEST_F(LinkTest, OpenFailures) {
  // With no port name, Open fails as a usage error with code 1 and logs that no port is set.
  EXPECT_EQ(KindOf([&] { link.Open(); }), FailureKind::kUsage);
  EXPECT_EQ(link.GetErrorCode(), 1);
  // Maps COM9 to a path that does not exist. The open attempt is logged, then it fails with the OS
  // text for ENOENT.
  link.SetPortMap(TPortMap{{{"COM9", "/dev/krt-no-such-port"}}, {}, {}});
  link.SetPortName("COM9");
  EXPECT_EQ(FailureOf([&] { link.Open(); }), platform::ErrorText(ENOENT));
  EXPECT_EQ(link.GetErrorCode(), 1);
  EXPECT_FALSE(link.IsOpen());
  // A device that is no terminal is refused before it is touched.
  link.SetPortName("/dev/null");
  EXPECT_EQ(FailureOf([&] { link.Open(); }),
            "Устройство не является последовательным портом: /dev/null");
  EXPECT_FALSE(link.IsOpen());
  // Opens, but its line settings are refused: it is closed again.
  link.SetTransportOpener([](const std::string&) { return std::make_unique<RefusingLine>(); });
  link.SetPortName("COM7");
  EXPECT_EQ(FailureOf([&] { link.Open(); }), platform::ErrorText(ENOTTY));
  // Purging it on the way out is refused as well, with the failure reported
  // already: the closing clears the record and logs nothing more.
  EXPECT_EQ(link.GetErrorCode(), 0);
  EXPECT_FALSE(link.IsOpen());
  // In the full log, each attempt starts with its open line and ends in one error line. Only COM7
  // got as far as "port open", so only COM7 also logs a close.
  EXPECT_EQ(capture.Lines(),
            (Lines{"[E] Порт не задан", "[D] Открываем порт COM9",
                   "[E] " + platform::ErrorText(ENOENT), "[D] Открываем порт /dev/null",
                   "[E] Устройство не является последовательным портом: /dev/null",
                   "[D] Открываем порт COM7", "[D] Порт открыт",
                   "[E] " + platform::ErrorText(ENOTTY), "[D] Порт закрыт"}));
}

TEST_F(LinkTest, PortInUseIsRefused) {
  // The peer always answers the ReadAddr frame with address 5.
  PtyPeer peer(Always({0x01, 0x03, 0x02, 0x00, 0x05, 0x78, 0x47}));
  OpenOn(peer);
  TModbus other;
  other.SetPortName(peer.SlavePath());
  // A second link on the same pseudo-terminal is refused with EBUSY while the first one holds it.
  EXPECT_EQ(FailureOf([&] { other.Open(); }), platform::ErrorText(EBUSY));
  EXPECT_FALSE(other.IsOpen());
  link.Close();
  other.Open();  // free again
  uint8_t address = 0;
  other.ReadAddr(address);
  EXPECT_EQ(address, 5);
}

TEST_F(LinkTest, TransfersOnAClosedPortDoNothing) {
  // On a closed port, Send and Receive neither throw nor log. Receive sets count to 0 even though
  // it started at 99.
  const uint8_t frame[] = {1, 2, 3};
  link.Send(frame, 3);
  uint8_t buffer[8];
  uint32_t count = 99;
  link.Receive(buffer, sizeof buffer, count, 10);
  EXPECT_EQ(count, 0u);
  EXPECT_TRUE(capture.Lines().empty());
}

TEST_F(LinkTest, AddressZeroNeedsAReplyFromZero) {
  // The peer answers with the address byte it was sent, so the reply comes from 0 only if the
  // request went to 0. With the link's address at 0, CheckReply requires a reply from 0.
  PtyPeer peer([](const Bytes& request) {
    return std::vector<ReplyPart>{{0, WithCrc({request[0], 0x03, 0x04, 0x41, 0x48, 0x00, 0x00})}};
  });
  OpenOn(peer);
  link.SetAddress(0);
  double l = 0;
  link.ReadL(l);
  EXPECT_EQ(l, 12.5);
  // The request frame itself carries address 0, followed by its own checksum.
  EXPECT_EQ(peer.Requests().at(0), (Bytes{0x00, 0x03, 0x00, 0x02, 0x00, 0x02, 0x64, 0x1A}));
}

// reply is the peer's scripted answer in timed parts. failure, code and kind are what the failed
// ReadL must show. reply_line tells whether any bytes arrived to be dumped.
struct BadReplyCase {
  const char* what;
  std::vector<ReplyPart> reply;
  const char* failure;
  int32_t code;
  FailureKind kind;
  bool reply_line;  // a "Принято: %s" line is written
};

TEST_F(LinkTest, BadReplies) {
  const Bytes good = {0x01, 0x03, 0x04, 0x41, 0x48, 0x00, 0x00, 0x6E, 0x19};
  // Timeouts give error code 2 and every other failure gives 1. The late reply comes at 300 ms,
  // after the link has stopped waiting. The split reply is read before its second part arrives, so
  // four bytes are checked and found too short. Garbage fails on the address check, which
  // CheckReply applies before the CRC.
  const BadReplyCase cases[] = {
      {"silent", {}, "Таймаут чтения", 2, FailureKind::kReadTimeout, false},
      {"late", {{300, good}}, "Таймаут чтения", 2, FailureKind::kReadTimeout, false},
      {"split",
       {{0, Bytes(good.begin(), good.begin() + 4)}, {60, Bytes(good.begin() + 4, good.end())}},
       "Ошибка пакета",
       1,
       FailureKind::kBadReply,
       true},
      {"exception",
       {{0, {0x01, 0x83, 0x02, 0xC0, 0xF1}}},
       "Ошибка данных",
       1,
       FailureKind::kSensorException,
       true},
      {"two registers",
       {{0, WithCrc({0x01, 0x03, 0x02, 0x00, 0x05})}},
       "Ошибка пакета",
       1,
       FailureKind::kBadReply,
       true},
      {"bad crc",
       {{0, {0x01, 0x03, 0x04, 0x41, 0x48, 0x00, 0x00, 0x6E, 0x18}}},
       "Ошибка CRC",
       1,
       FailureKind::kBadReply,
       true},
      {"garbage",
       {{0, {0x55, 0xAA, 0x00, 0xFF, 0x13, 0x37}}},
       "Неверный адрес",
       1,
       FailureKind::kBadReply,
       true},
  };
  for (const BadReplyCase& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log(std::string("bad_") + c.what);
    bool first = true;
    // The first request gets the bad reply, the next a good one: what is left of
    // the bad one must not spoil it (the send purges the line).
    PtyPeer peer([&](const Bytes&) {
      // std::exchange returns the old value and clears first, so only this case's first request
      // gets c.reply.
      if (!std::exchange(first, false)) return std::vector<ReplyPart>{{0, good}};
      return c.reply;
    });
    OpenOn(peer);
    // ReadL never produces -1 here, so finding -1 afterwards shows that the failed read left l
    // untouched.
    double l = -1;
    try {
      link.ReadL(l);
      ADD_FAILURE() << "no failure";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.failure);
      EXPECT_EQ(e.Kind(), c.kind);
    }
    EXPECT_EQ(l, -1);
    EXPECT_EQ(link.GetErrorCode(), c.code);
    // Whatever the peer still had to send has arrived.
    for (const auto start = Clock::now(); peer.Answered() == 0 && MsSince(start) < 30000;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // This read succeeds only because its send purges what is left of the bad reply. Its success
    // also resets the error code to 0.
    link.ReadL(l);
    EXPECT_EQ(l, 12.5);
    EXPECT_EQ(link.GetErrorCode(), 0);
    link.Close();
    const Lines lines = log.Lines();
    // Finds the first request's dump. When bytes arrived, the reply dump follows it and then the
    // error line. On a timeout, the error line follows the request directly.
    const auto sent =
        std::find(lines.begin(), lines.end(), "[D] Передано: 01 03 00 02 00 02 65 CB");
    ASSERT_NE(sent, lines.end());
    EXPECT_EQ(sent[1].starts_with("[D] Принято: "), c.reply_line);
    EXPECT_EQ(sent[c.reply_line ? 2 : 1], std::string("[E] ") + c.failure);
  }
}

TEST_F(LinkTest, TimeoutCodeOutlivesLaterFailures) {
  PtyPeer peer(Silent());
  OpenOn(peer);
  uint8_t buffer[16];
  uint32_t count = 0;
  // Receive on a silent line fails with the timeout text and sets code 2.
  EXPECT_EQ(FailureOf([&] { link.Receive(buffer, sizeof buffer, count, 30); }), "Таймаут чтения");
  EXPECT_EQ(link.GetErrorCode(), 2);
  // A later packet error replaces the text but keeps code 2. A code-1 failure does not overwrite
  // code 2, while a successful read does reset it, as BadReplies shows.
  EXPECT_EQ(FailureOf([&] { link.CheckReply(buffer, 0); }), "Ошибка пакета");
  EXPECT_EQ(link.GetErrorCode(), 2);
  EXPECT_EQ(link.GetErrorText(), "Ошибка пакета");
}

TEST_F(LinkTest, StopEndsAWaitAtOnce) {
  PtyPeer peer(Silent());
  OpenOn(peer);
  // RequestStop is called from another thread while Receive waits with a 60 s timeout. Ending long
  // before that timeout shows that the stop wakes the wait.
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    link.RequestStop();
  });
  uint8_t buffer[16];
  uint32_t count = 0;
  const auto start = Clock::now();
  EXPECT_EQ(FailureOf([&] { link.Receive(buffer, sizeof buffer, count, 60000); }),
            "Принудительное завершение");
  EXPECT_LT(MsSince(start), 30000);  // a hang guard only
  stopper.join();
  EXPECT_EQ(link.GetErrorCode(), 1);
  // Still stopped: the next command fails before anything is written.
  double l = 0;
  // The stop persists after the failure. ReadL fails with kStopped before writing, so the peer
  // sees no request until ClearStop.
  EXPECT_EQ(KindOf([&] { link.ReadL(l); }), FailureKind::kStopped);
  EXPECT_TRUE(peer.Requests().empty());
  link.ClearStop();
  link.Close();
  // A stop also ends opening once the port is open; the port stays open.
  link.RequestStop();
  // Open fails with the stop text after the port has already opened, and the port stays open.
  EXPECT_EQ(FailureOf([&] { link.Open(); }), "Принудительное завершение");
  EXPECT_TRUE(link.IsOpen());
}

TEST_F(LinkTest, StopWinsOverAReadyReply) {
  PtyPeer peer(Always({0x01, 0x03, 0x02, 0x00, 0x05, 0x78, 0x47}));
  OpenOn(peer);
  const uint8_t request[] = {0x01, 0x03, 0x00, 0x18, 0x00, 0x01, 0x04, 0x0D};
  // The request is sent before the stop, and the 100 ms sleep lets the peer's reply reach the
  // line.
  link.Send(request, sizeof request);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the reply is waiting
  link.RequestStop();
  uint8_t buffer[16];
  uint32_t count = 0;
  // Receive fails with the stop even though bytes are ready, and count stays 0. The stop therefore
  // takes effect before any byte is read.
  EXPECT_EQ(FailureOf([&] { link.Receive(buffer, sizeof buffer, count, 200); }),
            "Принудительное завершение");
  EXPECT_EQ(count, 0u);
}

TEST_F(LinkTest, HangUpDuringAReadIsADisconnect) {
  PtyPeer peer(Silent());
  OpenOn(peer);
  std::thread closer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // HangUp closes the peer's side while Receive waits. On a pseudo-terminal the read then fails
    // with EIO.
    peer.HangUp();
  });
  uint8_t buffer[16];
  uint32_t count = 0;
  const auto start = Clock::now();
  EXPECT_EQ(FailureOf([&] { link.Receive(buffer, sizeof buffer, count, 60000); }),
            platform::ErrorText(EIO));
  EXPECT_LT(MsSince(start), 30000);  // a hang guard only
  closer.join();
  // Once the line has failed, the next Receive reports kDisconnected instead of waiting out the 60
  // s.
  EXPECT_EQ(KindOf([&] { link.Receive(buffer, sizeof buffer, count, 60000); }),
            FailureKind::kDisconnected);
  EXPECT_EQ(link.GetErrorCode(), 1);
  // Sending to a hung-up line fails as well, and closing still works.
  const uint8_t frame[] = {1, 2, 3};
  // Only that Send fails is checked, not which text it reports.
  EXPECT_NE(FailureOf([&] { link.Send(frame, 3); }), "(no failure)");
  // Closing purges the dead line, which fails as the read did: that failure
  // was reported where it happened, once. The port is closed all the same.
  EXPECT_EQ(FailureOf([&] { link.Close(); }), kNoFailure);
  EXPECT_FALSE(link.IsOpen());
}

}  // namespace
