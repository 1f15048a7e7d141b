// Frames, checksum, dump, reply check and decoding, without a port.

#include <gtest/gtest.h>

#include <cstring>

#include "device/modbus.h"
#include "device/port_map.h"
#include "platform/device_path.h"
#include "platform/failure.h"
#include "tests/support/failure_of.h"
#include "tests/support/frames.h"
#include "tests/support/log_capture.h"

namespace {

// 0x4B37 is the well-known check value of the Modbus CRC-16 over the ASCII digits 1 to 9.
TEST(Crc16, KnownValues) {
  const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(TModbus::Crc16(digits, 9), 0x4B37);
  const uint8_t frame[] = {0x01, 0x03, 0x00, 0x02, 0x00, 0x02, 0x65, 0xCB};
  // The checksum of the first six bytes is 0xCB65, and the frame carries it as 65 CB, low byte
  // first. Because of that order, the checksum over all eight bytes is 0.
  EXPECT_EQ(TModbus::Crc16(frame, 6), 0xCB65);
  EXPECT_EQ(TModbus::Crc16(frame, 8), 0);
  const uint8_t write[] = {0x01, 0x10, 0x00, 0x18, 0x00, 0x01, 0x02, 0x00, 0x05};
  EXPECT_EQ(TModbus::Crc16(write, 9), 0x8B65);
  // A count of zero or below reads nothing and returns the initial value 0xFFFF.
  EXPECT_EQ(TModbus::Crc16(frame, 0), 0xFFFF);
  EXPECT_EQ(TModbus::Crc16(frame, -3), 0xFFFF);
}

TEST(HexDump, Format) {
  const uint8_t bytes[] = {0x01, 0x03, 0x00, 0x02, 0x00, 0x02, 0x65, 0xCB};
  // Each byte becomes two uppercase hex digits, with single spaces between bytes and none at the
  // end. A count of zero or below gives an empty string.
  EXPECT_EQ(TModbus::HexDump(bytes, 8), "01 03 00 02 00 02 65 CB");
  const uint8_t two[] = {0x0A, 0xFF};
  EXPECT_EQ(TModbus::HexDump(two, 2), "0A FF");
  EXPECT_EQ(TModbus::HexDump(two, 0), "");
  EXPECT_EQ(TModbus::HexDump(two, -1), "");
}

// address is the link's own address. failure is the expected message, which is also checked as
// GetErrorText together with code 1.
struct ReplyCase {
  const char* what;
  uint8_t address;
  Bytes reply;
  const char* failure;  // nullptr: accepted
};

TEST(CheckReply, RulesInOrder) {
  // The cases fix the rule order. Fewer than five bytes fails as a packet error first. A wrong
  // address is reported even when the CRC is also bad, so address comes before CRC. An exception
  // reply must be exactly five bytes, a read reply's byte count must match its data, and a write
  // reply needs eight bytes. Codes 3, 4 and 16 pass, code 6 is refused, and with address 0 the
  // reply must come from 0.
  const ReplyCase cases[] = {
      {"read reply", 1, {0x01, 0x03, 0x04, 0x41, 0x48, 0x00, 0x00, 0x6E, 0x19}, nullptr},
      {"write reply", 1, {0x01, 0x10, 0x00, 0x18, 0x00, 0x01, 0x81, 0xCE}, nullptr},
      {"code 4", 1, WithCrc({0x01, 0x04, 0x02, 0x00, 0x05}), nullptr},
      {"address 0", 0, WithCrc({0x00, 0x03, 0x02, 0x00, 0x05}), nullptr},
      {"address 0 needs 0", 0, WithCrc({0x01, 0x03, 0x02, 0x00, 0x05}), "Неверный адрес"},
      {"four bytes", 1, {0x01, 0x83, 0x02, 0xC0}, "Ошибка пакета"},
      {"empty", 1, {}, "Ошибка пакета"},
      {"address before CRC", 1, {0x02, 0x03, 0x02, 0x00, 0x05, 0x00, 0x00}, "Неверный адрес"},
      {"bad CRC", 1, {0x01, 0x03, 0x04, 0x41, 0x48, 0x00, 0x00, 0x6E, 0x18}, "Ошибка CRC"},
      {"exception", 1, {0x01, 0x83, 0x02, 0xC0, 0xF1}, "Ошибка данных"},
      {"long exception", 1, WithCrc({0x01, 0x83, 0x02, 0x00}), "Ошибка пакета"},
      {"count mismatch", 1, WithCrc({0x01, 0x03, 0x04, 0x00, 0x05}), "Ошибка пакета"},
      {"short write reply", 1, WithCrc({0x01, 0x10, 0x00, 0x18, 0x00}), "Ошибка пакета"},
      {"unknown code", 1, WithCrc({0x01, 0x06, 0x00, 0x18, 0x00, 0x05}), "Ошибка пакета"},
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh link is made per case, so the error record seen belongs to that case only.
    TModbus link;
    link.SetAddress(c.address);
    const std::string failure =
        FailureOf([&] { link.CheckReply(c.reply.data(), static_cast<int32_t>(c.reply.size())); });
    EXPECT_EQ(failure, c.failure ? c.failure : "(no failure)");
    // A passing check leaves code 0 and an empty text. A failing one leaves code 1 and the
    // message.
    EXPECT_EQ(link.GetErrorCode(), c.failure ? 1 : 0);
    EXPECT_EQ(link.GetErrorText(), c.failure ? c.failure : "");
  }
}

TEST(Decode, ReadReplies) {
  TModbus link;
  const Bytes l = {0x01, 0x03, 0x04, 0x41, 0x48, 0x00, 0x00, 0x6E, 0x19};
  // The four data bytes are read big-endian as an IEEE 754 float, so 41 48 00 00 gives 12.5.
  EXPECT_EQ(link.DecodeFloat(l.data(), 9), 12.5);
  const Bytes ver = {0x01, 0x03, 0x02, 0x01, 0x02, 0x38, 0x15};
  // The register's two bytes are taken high byte first, so 01 02 gives 0x0102, which is 258.
  EXPECT_EQ(link.DecodeVer(ver.data(), 7), 0x0102);
  const Bytes sn = {0x01, 0x03, 0x04, 0x00, 0x01, 0xE2, 0x40, 0xE2, 0xA3};
  // Four bytes are read big-endian as a signed value. 00 01 E2 40 gives 123456, and FF FF FF FE
  // gives -2.
  EXPECT_EQ(link.DecodeSN(sn.data(), 9), 123456);
  const Bytes minus2 = WithCrc({0x01, 0x03, 0x04, 0xFF, 0xFF, 0xFF, 0xFE});
  EXPECT_EQ(link.DecodeSN(minus2.data(), 9), -2);
  const Bytes addr = {0x01, 0x03, 0x02, 0x00, 0x05, 0x78, 0x47};
  EXPECT_EQ(link.DecodeAddr(addr.data(), 7), 5);
  const Bytes addr_high = WithCrc({0x01, 0x03, 0x02, 0x7F, 0x05});
  // Only the register's low byte becomes the address; the high byte 0x7F is ignored.
  EXPECT_EQ(link.DecodeAddr(addr_high.data(), 7), 5);
}

TEST(Decode, WrongLengthOrCountIsAPacketError) {
  TModbus link;
  // One register's data passes CheckReply, but DecodeFloat and DecodeSN need four data bytes and
  // fail on length alone.
  const Bytes two = WithCrc({0x01, 0x03, 0x02, 0x00, 0x05});  // passes CheckReply
  link.CheckReply(two.data(), 7);
  EXPECT_EQ(FailureOf([&] { link.DecodeFloat(two.data(), 7); }), "Ошибка пакета");
  EXPECT_EQ(FailureOf([&] { link.DecodeSN(two.data(), 7); }), "Ошибка пакета");
  // Right length, wrong byte count.
  const Bytes odd = WithCrc({0x01, 0x03, 0x03, 0x00, 0x05});
  EXPECT_EQ(FailureOf([&] { link.DecodeVer(odd.data(), 7); }), "Ошибка пакета");
  EXPECT_EQ(FailureOf([&] { link.DecodeAddr(odd.data(), 7); }), "Ошибка пакета");
  // Each decoding failure records code 1.
  EXPECT_EQ(link.GetErrorCode(), 1);
}

TEST(Failure, IsLoggedOnceAtErrorLevel) {
  LogCapture capture("failure");
  {
    // The link is destroyed inside this block, so the capture also shows that destroying a
    // never-opened link logs nothing.
    TModbus link;
    const uint8_t reply[] = {0x01, 0x83, 0x02, 0xC0, 0xF1};
    EXPECT_EQ(FailureOf([&] { link.CheckReply(reply, 5); }), "Ошибка данных");
  }
  EXPECT_EQ(capture.Lines(), std::vector<std::string>{"[E] Ошибка данных"});
}

TEST(PortMap, Resolve) {
  TPortMap map;
  // Roots that do not exist leave the map no system ports to list, so unmapped COM names fall back
  // to DefaultDevicePath.
  map.roots = {"/nonexistent/sys", "/nonexistent/dev"};  // a system that lists no ports
  map.entries["COM3"] = "/dev/ttyUSB0";
  EXPECT_EQ(map.Resolve("COM3"), "/dev/ttyUSB0");
  // Mapped names are looked up regardless of case.
  EXPECT_EQ(map.Resolve("com3"), "/dev/ttyUSB0");
  // The system's own names otherwise (tests/platform has what they are).
  EXPECT_EQ(map.Resolve("COM1"), platform::DefaultDevicePath(1));
  EXPECT_EQ(map.Resolve("COM12"), platform::DefaultDevicePath(12));
  // A device path stands as it is, even one of a mapped port.
  const std::string path = platform::DevicePathOfName("COM3");
  EXPECT_EQ(map.Resolve(path), path);
  EXPECT_EQ(map.Resolve("ttyACM0"), platform::DevicePathOfName("ttyACM0"));
  // Once all is set, it overrides every lookup, device paths included.
  map.all = "/tmp/sim";
  EXPECT_EQ(map.Resolve("COM3"), "/tmp/sim");
  EXPECT_EQ(map.Resolve(path), "/tmp/sim");
}

}  // namespace

// By nearest rank, the p-th value is sorted[ceil(p*n)-1]. For {4,1,3,2} the median has rank 2,
// giving value 2. For 100 values, p99 has rank 99, giving value 99. An empty list gives zeros.
TEST(LineStats, TurnaroundByNearestRank) {
  struct Case {
    std::vector<double> samples;
    double median, p99, max;
  };
  std::vector<double> hundred;
  // The values are added in descending order, so the function has to sort them.
  for (int i = 100; i >= 1; --i) hundred.push_back(i);
  const Case cases[] = {
      {{}, 0, 0, 0},           {{3}, 3, 3, 3},         {{5, 1, 3}, 3, 5, 5},
      {{4, 1, 3, 2}, 2, 4, 4}, {hundred, 50, 99, 100},
  };
  for (const Case& c : cases) {
    const TTurnaround t = TurnaroundOf(c.samples);
    EXPECT_EQ(t.median, c.median);
    EXPECT_EQ(t.p99, c.p99);
    EXPECT_EQ(t.max, c.max);
  }
}

// The turnaround is from the request's last byte to the reply's first: on a
// line of known speed the request's characters and the first reply byte's own
// are taken off what the link measured from handing the request over.
TEST(LineStats, TurnaroundLeavesTheCharactersOnTheWireOut) {
  // A character takes 10 bits with parity 0, and 11 with parity 1 or 2. So 10/9600 s is 1041.67
  // us, 11/9600 s is 1145.83 us and 11/19200 s is 572.92 us. A speed of 0 gives 0.
  EXPECT_NEAR(CharTimeUs(9600, 0), 1041.67, 0.01);  // 8N1: 10 bits
  EXPECT_NEAR(CharTimeUs(9600, 2), 1145.83, 0.01);  // 8E1: 11 bits
  EXPECT_NEAR(CharTimeUs(19200, 1), 572.92, 0.01);
  EXPECT_EQ(CharTimeUs(0, 0), 0);
  struct Case {
    const char* name;
    uint32_t first_byte_us;
    size_t request_bytes;
    double char_us, turnaround_ms;
  };
  const double c8n1 = CharTimeUs(9600, 0);
  // The expected turnaround is (first_byte_us - (request_bytes + 1) * char_us) / 1000, never below
  // 0. So 12375 - 9 * 1041.67 is 3000 us, and 15500 - 12 * 1041.67 is also 3000 us. 14314 - 9 *
  // 1145.83 is 4001.5 us, within 0.001 ms of 4.002. A char_us of 0 takes nothing off, and 5000 -
  // 9375 falls below 0, giving 0.
  const Case cases[] = {
      // 8 + 1 characters (9.375 ms) and 3 ms of the sensor's own.
      {"read at 9600 8N1", 12375, 8, c8n1, 3.0},
      {"write of 11 bytes", 15500, 11, c8n1, 3.0},
      {"8E1", 8 * 1146 + 1146 + 4000, 8, CharTimeUs(9600, 2), 4.002},
      // A network line's far end: its speed is not known here.
      {"no known speed", 12375, 8, 0, 12.375},
      // Sooner than the wire allows (the wire's bytes counted early): never below 0.
      {"sooner than the wire", 5000, 8, c8n1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(TurnaroundMs(c.first_byte_us, c.request_bytes, c.char_us), c.turnaround_ms, 0.001);
  }
}
