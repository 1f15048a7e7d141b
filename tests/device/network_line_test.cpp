// The link over network lines against scripted servers on 127.0.0.1: how a
// reply's end is found, the faults of a connection, and the Modbus TCP frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <thread>

#include "device/frames.h"
#include "device/modbus.h"
#include "device/network_line.h"
#include "platform/event.h"
#include "platform/os_error.h"
#include "platform/socket.h"
#include "sim/sensor_sim.h"
#include "tests/support/failure_of.h"
#include "tests/support/frames.h"
#include "tests/support/log_capture.h"

namespace {

// For each request it receives, what a server does: bytes after a pause, or hang up.
struct Step {
  // The pause is a wait on the server's stop event, so destroying the server ends a pause early.
  // hang_up ends the connection without sending bytes.
  int pause_ms = 0;
  Bytes bytes;
  bool hang_up = false;
};
using Script = std::function<std::vector<Step>(const Bytes& request)>;

// One connection at a time on a free port of 127.0.0.1, run by a script.
class ScriptedServer {
 public:
  // Port 0 lets the system choose a free port, which Port() reads back. The serving thread starts
  // in the constructor body, after every member is constructed.
  explicit ScriptedServer(Script script)
      : listener_(platform::Listener::Listen(0)), script_(std::move(script)) {
    thread_ = std::thread([this] { Serve(); });
  }
  // Setting the manual-reset event wakes whichever accept, read or pause Serve is waiting in. join
  // then returns once Serve has left.
  ~ScriptedServer() {
    stop_.Set();
    thread_.join();
  }
  uint16_t Port() const { return listener_->Port(); }
  // Returns a copy taken under the lock, since Serve appends from its own thread.
  std::vector<Bytes> Requests() {
    std::lock_guard<std::mutex> lock(mu_);
    return requests_;
  }

 private:
  void Serve() {
    // The accept loop ends once Accept returns nothing. A client is served until it closes, a read
    // fails, or the script hangs up. Its object is then released at the end of this iteration.
    while (auto client = listener_->Accept(stop_.Handle(), platform::kInfinite)) {
      for (bool open = true; open;) {
        uint8_t buffer[512];
        size_t n = 0;
        // Each read is taken as one whole request, so a request that arrives in two reads is seen
        // as two requests.
        if (client->ReadSome(buffer, sizeof buffer, n, stop_.Handle(), platform::kInfinite) !=
            platform::Socket::Result::kDone)
          break;
        const Bytes request(buffer, buffer + n);
        {
          std::lock_guard<std::mutex> lock(mu_);
          requests_.push_back(request);
        }
        for (const Step& step : script_(request)) {
          // A zero result is taken to mean the stop event is set, and Serve returns without
          // finishing the script.
          if (platform::WaitHandle(stop_.Handle(), step.pause_ms) == 0) return;
          // hang_up leaves both the step loop and the connection's read loop, so no later bytes of
          // this script are sent.
          if (step.hang_up) open = false;
          if (step.hang_up) break;
          client->Write(step.bytes.data(), step.bytes.size(), stop_.Handle(), 1000);
        }
      }
    }
  }

  std::unique_ptr<platform::Listener> listener_;
  Script script_;
  platform::Event stop_{platform::Event::Mode::kManualReset};
  std::mutex mu_;
  std::vector<Bytes> requests_;
  std::thread thread_;
};

// a is taken by value, so the caller's bytes stay unchanged.
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// kReadL is the frame ReadL sends to address 1, and the tests expect it as the server's only
// request.
const Bytes kReadL = {0x01, 0x03, 0x00, 0x02, 0x00, 0x02, 0x65, 0xCB};
const Bytes kReplyL = {0x01, 0x03, 0x04, 0x41, 0x48, 0x00, 0x00, 0x6E, 0x19};

// Parity 0 and address 1 make the request kReadL. Open and ReadL run in one FailureOf, so the
// returned text is the first failure of either, or kNoFailure.
std::string ReadLOn(TModbus& link, const std::string& port, double& l) {
  link.SetParity(0);
  link.SetAddress(1);
  link.SetPortName(port);
  return FailureOf([&] {
    link.Open();
    link.ReadL(l);
  });
}

// The OS text for a lost connection, which the link reports when a server hangs up.
std::string Lost() {
  return platform::ErrorText(platform::ConnectionLostError());
}

TEST(NetworkLineName, EachFormAndItsFaults) {
  struct Case {
    const char* name;
    bool valid;
    NetworkLine::Kind kind = NetworkLine::Kind::kRawTcp;
    const char* host = "";
    uint16_t port = 0;
    int silence_ms = 0;
  };
  using K = NetworkLine::Kind;
  // The default silence is 50 ms, and a silence query overrides it. Only mbtcp has a default port,
  // 502. The scheme's case is ignored, a trailing slash is allowed, and brackets are stripped from
  // an IPv6 host. Port 0, ports above 65535, non-digits, an empty port, a space in the host,
  // silence 0, an unknown query key and an unclosed bracket are all refused.
  const Case cases[] = {
      {"tcp://10.0.0.5:4001", true, K::kRawTcp, "10.0.0.5", 4001, 50},
      {"TCP://cabinet-3.plant:4001/", true, K::kRawTcp, "cabinet-3.plant", 4001, 50},
      {"rfc2217://[fe80::1]:2217?silence=120", true, K::kRfc2217, "fe80::1", 2217, 120},
      {"mbtcp://gw", true, K::kModbusTcp, "gw", 502, 50},
      {"mbtcp://gw:1502", true, K::kModbusTcp, "gw", 1502, 50},
      {"tcp://gw", false},  // a raw line has no usual port
      {"tcp://:4001", false},
      {"tcp://gw:0", false},
      {"tcp://gw:65536", false},
      {"tcp://gw:40a", false},
      {"tcp://g w:4001", false},
      {"tcp://gw:4001?silence=0", false},
      {"tcp://gw:4001?wait=5", false},
      {"rfc2217://[fe80::1", false},
      {"mbtcp://gw:", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // IsNetworkLine accepts every name in the table, malformed ones included. Only
    // ParseNetworkLine rejects the faulty ones.
    EXPECT_TRUE(IsNetworkLine(c.name));
    const auto line = ParseNetworkLine(c.name);
    ASSERT_EQ(line.has_value(), c.valid);
    if (!line) continue;
    EXPECT_EQ(line->kind, c.kind);
    EXPECT_EQ(line->host, c.host);
    EXPECT_EQ(line->port, c.port);
    EXPECT_EQ(line->silence_ms, c.silence_ms);
  }
  EXPECT_FALSE(IsNetworkLine("/dev/ttyUSB0"));
  EXPECT_FALSE(IsNetworkLine("COM3"));
  // HostAndPort puts an IPv6 host back in brackets and supplies mbtcp's default port.
  EXPECT_EQ(HostAndPort("mbtcp://[::1]"), "[::1]:502");
}

TEST(RawTcpLine, AReplyEndsAtItsOwnLengthOrItsSilence) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::string failure;
  };
  std::vector<Step> single_bytes;
  // The bytes come 30 ms apart, well under the 500 ms silence set in the port name.
  for (uint8_t b : kReplyL) single_bytes.push_back({30, {b}});
  const Case cases[] = {
      {"whole", {{0, kReplyL}}, kNoFailure},
      {"stray bytes after it in the same segment",
       {{0, Concat(kReplyL, {0x00, 0x13, 0x37})}},
       kNoFailure},
      {"stray bytes after it, later", {{0, kReplyL}, {5, {0x00, 0x13}}}, kNoFailure},
      {"single bytes with pauses longer than a serial line's silence", single_bytes, kNoFailure},
      {"never answers", {}, "Таймаут чтения"},
      {"noise of no known length, ended by the silence",
       {{0, {0x01, 0x07, 0x01}}},
       "Ошибка пакета"},
      {"hangs up mid-reply",
       {{0, Bytes(kReplyL.begin(), kReplyL.begin() + 4)}, {5, {}, true}},
       Lost()},
      {"hangs up at once", {{0, {}, true}}, Lost()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedServer server([&](const Bytes&) { return c.steps; });
    TModbus link;
    link.SetReplyTimeout(2000);
    double l = 0;
    // Because of the 500 ms silence, each passing case shows the reply ending at its own length
    // rather than at a pause. The 2000 ms reply timeout bounds the case with no answer.
    const std::string port = "tcp://127.0.0.1:" + std::to_string(server.Port()) + "?silence=500";
    EXPECT_EQ(ReadLOn(link, port, l), c.failure);
    // A failed read leaves l at 0.
    EXPECT_EQ(l, c.failure == kNoFailure ? 12.5 : 0);
    // Exactly one request reaches the server in every case, failures included.
    EXPECT_EQ(server.Requests(), std::vector<Bytes>{kReadL});
  }
}

TEST(ModbusTcpLine, FramesAndChecksWhatTheGatewayAnswers) {
  struct Case {
    const char* what;
    std::function<Bytes(Bytes adu)> answer;  // from the request's MBAP frame
    std::string failure;
    int error_code;
    bool late = false;  // the answer begins with a late one
  };
  // Keeps the request's first six MBAP bytes and sets the length's low byte to the PDU size, unit
  // byte included, then appends the PDU. For pdu_l the length is 7.
  const auto reply = [](Bytes adu, Bytes pdu) {
    adu.resize(6);
    adu[5] = static_cast<uint8_t>(pdu.size());
    adu.insert(adu.end(), pdu.begin(), pdu.end());
    return adu;
  };
  const Bytes pdu_l = {0x01, 0x03, 0x04, 0x41, 0x48, 0x00, 0x00};  // unit and PDU
  const Case cases[] = {
      {"the sensor's reply", [&](Bytes a) { return reply(a, pdu_l); }, kNoFailure, 0},
      {"the reply twice in one segment",
       [&](Bytes a) { return Concat(reply(a, pdu_l), reply(a, pdu_l)); }, kNoFailure, 0},
      {"a late answer and the reply in one segment",
       [&](Bytes a) {
         Bytes late = a;
         late[1] -= 1;  // the request before
         return Concat(reply(late, {0x01, 0x03, 0x04, 0x00, 0x00, 0x00, 0x00}), reply(a, pdu_l));
       },
       kNoFailure, 0, true},
      {"another transaction's reply",
       [&](Bytes a) {
         // Flips a bit of the transaction id's low byte, so the reply answers a transaction the
         // link never sent.
         a[1] ^= 0x40;
         return reply(a, pdu_l);
       },
       "Неверный адрес", 1},
      {"another protocol",
       [&](Bytes a) {
         // Makes the protocol id nonzero.
         a[3] = 1;
         return reply(a, pdu_l);
       },
       "Неверный адрес", 1},
      {"another unit",
       [&](Bytes a) {
         return reply(a, {0x02, 0x03, 0x04, 0x41, 0x48, 0, 0});
       },
       "Неверный адрес", 1},
      {"a length that does not match",
       [&](Bytes a) {
         Bytes r = reply(a, pdu_l);
         r[5] += 1;
         return r;
       },
       "Неверный адрес", 1},
      {"the sensor's exception",
       [&](Bytes a) {
         return reply(a, {0x01, 0x83, 0x02});
       },
       "Ошибка данных", 1},
      {"the gateway's path unavailable",
       [&](Bytes a) {
         // Exception codes 0x0A and 0x0B are the standard gateway exceptions, and they are
         // reported as read timeouts with code 2. The sensor's own code 0x02 is a data error with
         // code 1.
         return reply(a, {0x01, 0x83, 0x0A});
       },
       "Таймаут чтения", 2},
      {"the gateway's target failed to respond",
       [&](Bytes a) {
         return reply(a, {0x01, 0x83, 0x0B});
       },
       "Таймаут чтения", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedServer server([&](const Bytes& request) {
      return std::vector<Step>{{0, c.answer(request)}};
    });
    LogCapture capture(std::string("ModbusTcpLine-") + c.what);
    TModbus link;
    link.SetReplyTimeout(1000);
    double l = 0;
    EXPECT_EQ(ReadLOn(link, "mbtcp://127.0.0.1:" + std::to_string(server.Port()), l), c.failure);
    EXPECT_EQ(link.GetErrorCode(), c.error_code);
    // The request the link must send: transaction 1, protocol 0, length 6, unit 1, then the PDU,
    // with no CRC.
    const Bytes mbap = {0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x02, 0x00, 0x02};
    EXPECT_EQ(server.Requests(), std::vector<Bytes>{mbap});
    link.Close();
    const auto lines = capture.Lines();
    // The log shows the frames as they travelled: MBAP, no CRC made up.
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "[D] Передано: 00 01 00 00 00 06 01 03 00 02 00 02"),
        lines.end());
    // Each frame that came, as far as its length says: the late one passed
    // over, the reply taken; what follows the reply is dropped unlogged.
    Bytes answer = c.answer(mbap);
    const auto dump = [](const Bytes& b, Bytes::const_iterator end) {
      return TModbus::HexDump(b.data(), static_cast<int32_t>(end - b.begin()));
    };
    const auto frame_end = [&]() -> Bytes::const_iterator {
      // MbapFrameLength reads the frame's full length from its header. It is clamped to what is
      // there, so a frame claiming more than arrived is dumped only as far as it goes.
      const size_t whole = MbapFrameLength(answer.data(), answer.size());
      return answer.begin() + static_cast<std::ptrdiff_t>(std::min(whole, answer.size()));
    };
    if (c.late) {
      const std::string dropped = "[D] Отброшено: " + dump(answer, frame_end());
      EXPECT_NE(std::find(lines.begin(), lines.end(), dropped), lines.end()) << dropped;
      // Once the late frame's dropped line is found, the frame is cut off so frame_end then
      // measures the reply.
      answer.erase(answer.begin(), frame_end());
    }
    // Even in the failing cases the received line holds the frame as it came, so the dump is
    // written before the frame is checked.
    const std::string received = "[D] Принято: " + dump(answer, frame_end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), received), lines.end()) << received;
  }
}

TEST(NetworkLine, ConnectionFailuresAreOneClearFailureEach) {
  // The listener closes as the lambda returns, leaving a port nobody listens on, so connecting to
  // it is refused.
  const uint16_t unused = [] {
    const auto listener = platform::Listener::Listen(0);
    return listener->Port();
  }();
  struct Case {
    std::string port;
    platform::PortFailure kind;
  };
  // Names under .invalid never resolve, so both fail at host lookup. The second name's trailing
  // dot passes parsing and fails only at lookup.
  const Case cases[] = {
      {"tcp://127.0.0.1:" + std::to_string(unused), platform::PortFailure::kRefused},
      {"mbtcp://sensor.invalid", platform::PortFailure::kHostNotFound},
      {"rfc2217://a.b.invalid.:2217", platform::PortFailure::kHostNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    TModbus link;
    double l = 0;
    link.SetParity(0);
    link.SetAddress(1);
    link.SetPortName(c.port);
    const std::optional<Exception> failure = RaisedBy([&] {
      link.Open();
      link.ReadL(l);
    });
    // A connection failure carries facts: the OS error, whose text is the message, and the kind of
    // port failure.
    ASSERT_TRUE(failure && failure->Facts());
    EXPECT_EQ(failure->Message(), platform::ErrorText(failure->Facts()->os_error));
    EXPECT_EQ(failure->Facts()->port_failure, c.kind);
    EXPECT_FALSE(link.IsOpen());
  }
}

TEST(NetworkLine, TheStopEventEndsEveryWait) {
  ScriptedServer silent([](const Bytes&) { return std::vector<Step>{}; });
  const std::string port = "tcp://127.0.0.1:" + std::to_string(silent.Port());
  {
    TModbus link;
    // A stop requested before Open already makes the open fail with the stop text.
    link.RequestStop();
    double l = 0;
    EXPECT_EQ(ReadLOn(link, port, l), "Принудительное завершение");
  }
  TModbus link;
  // With a ten-minute reply timeout, only the stop can end this read within the test.
  link.SetReplyTimeout(600000);
  std::thread stopper([&] {
    while (silent.Requests().empty()) platform::SleepMs(5);
    link.RequestStop();
  });
  double l = 0;
  EXPECT_EQ(ReadLOn(link, port, l), "Принудительное завершение");
  stopper.join();
}

TEST(TelnetLine, TheServersAnswersToTheLineSettingsAreChecked) {
  // The answers to speed, data bits, parity, stop bits and flow control, in
  // one segment, as a server that took all of them sends them.
  const auto answers = [](uint8_t baud_high) {
    // Each answer is IAC SB, option 44, a code from 101 to 105, the value, then IAC SE. The speed
    // is four bytes big-endian, where 00 00 25 80 is 9600. It is followed by 8 data bits, 1 for no
    // parity, one stop bit, and 1 for no flow control.
    Bytes out;
    const std::vector<Bytes> values = {{0, 0, baud_high, 0x80}, {8}, {1}, {1}, {1}};
    for (uint8_t code = 101; code <= 105; ++code) {
      out.insert(out.end(), {0xFF, 0xFA, 44, code});
      const Bytes& value = values[code - 101];
      out.insert(out.end(), value.begin(), value.end());
      out.insert(out.end(), {0xFF, 0xF0});
    }
    return out;
  };
  struct Case {
    const char* what;
    Bytes first_answer;
    std::string failure;
  };
  // Reporting a speed other than 9600 fails as a protocol error, so the link checks what the
  // server reports. FF FE 44 is IAC DONT for option 44, a refusal. No answer at all gives the OS
  // timed-out text.
  const Case cases[] = {
      {"takes 9600 8N1", answers(0x25), "(opened)"},
      {"keeps another speed", answers(0x4B), platform::ErrorText(platform::ProtocolError())},
      {"refuses the option", {0xFF, 0xFE, 44}, platform::ErrorText(platform::ProtocolError())},
      {"never answers", {}, platform::ErrorText(platform::TimedOutError())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool first = true;
    ScriptedServer server([&](const Bytes&) {
      std::vector<Step> steps;
      // Only the first thing the server reads is answered; everything after it gets nothing.
      if (first && !c.first_answer.empty()) steps.push_back({0, c.first_answer});
      first = false;
      return steps;
    });
    TModbus link;
    link.SetParity(0);
    link.SetPortName("rfc2217://127.0.0.1:" + std::to_string(server.Port()));
    const std::string failure = FailureOf([&] { link.Open(); });
    EXPECT_EQ(failure == kNoFailure ? "(opened)" : failure, c.failure);
    EXPECT_EQ(link.IsOpen(), failure == kNoFailure);
  }
}

TEST(TelnetLine, DataBytes0xFFPassBothWays) {
  sim::SensorConfig config;
  config.serial_number = -1;  // FF FF FF FF
  sim::SensorSim sensor(config);
  // The simulator serves the RFC 2217 protocol, and DevicePath gives the name the link opens.
  sensor.StartOnNetwork(sim::NetworkMode::kRfc2217, 0);
  TModbus link;
  link.SetParity(0);
  link.SetAddress(1);
  link.SetPortName(sensor.DevicePath());
  int32_t sn = 0;
  // Telnet requires a data byte 0xFF to be sent doubled. Reading FF FF FF FF and writing address
  // 255 therefore test that escaping in both directions.
  EXPECT_EQ(FailureOf([&] {
              link.Open();
              link.ReadSN(sn);
              link.WriteAddr(255);
            }),
            kNoFailure);
  EXPECT_EQ(sn, -1);
  EXPECT_EQ(sensor.PendingAddress(), 255);
}

}  // namespace
