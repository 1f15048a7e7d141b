// Serial port listing over a fake /sys and /dev (tests/support/fake_serial_tree.h).

#include "platform/serial_ports.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/posix/pty.h"
#include "tests/support/fake_serial_tree.h"

namespace {

namespace fs = std::filesystem;

// Device names are bare here; the test adds the fake /dev prefix. latency stays empty except in
// the FTDI case, which gives "16".
struct Expected {
  std::string name, by_id, driver, description, vendor, product, serial;
  std::string latency = "";  // the adapter's latency timer, ms
};

TEST(SerialPorts, ListsThePortsWithHardwareBehindThem) {
  struct Case {
    const char* what;
    std::function<void(FakeTree&)> plug;
    std::vector<Expected> ports;
  };
  // Each case builds a fresh tree and plugs devices into it. The listing must return exactly the
  // expected ports, in this order.
  const Case cases[] = {
      {"nothing at all", [](FakeTree&) {}, {}},
      {"a USB adapter with its by-id name",
       [](FakeTree& t) { t.AddUsbSerial("ttyUSB0", kFtdi, kFtdiId); },
       {{"ttyUSB0", kFtdiId, "ftdi_sio", "FTDI FT232R USB UART", "0403", "6001", "A50285BI",
         "16"}}},
      {"a modem-class device without a serial number",
       [](FakeTree& t) { t.AddAcm("ttyACM0", kArduino); },
       {{"ttyACM0", "", "cdc_acm", "Arduino (www.arduino.cc) Uno", "2341", "0043", ""}}},
      {"a UART with a chip, one without, one without a node, a console",
       [](FakeTree& t) {
         // Only ttyS0 is listed: ttyS1 has no chip ("0"), ttyS2 has no /dev node (false), and tty0
         // is a console.
         t.AddUart("ttyS0", "4");
         t.AddUart("ttyS1", "0");
         t.AddUart("ttyS2", "4", false);
         t.AddConsole("tty0");
       },
       {{"ttyS0", "", "serial8250", "serial8250", "", "", ""}}},
      {"a UART under the serial core's own devices",
       [](FakeTree& t) { t.AddBaseUart("ttyS4"); },
       {{"ttyS4", "", "serial", "serial", "", "", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeTree tree;
    c.plug(tree);
    const auto ports = platform::ListSerialPorts(tree.Roots());
    ASSERT_EQ(ports.size(), c.ports.size());
    for (size_t i = 0; i < ports.size(); ++i) {
      const Expected& e = c.ports[i];
      EXPECT_EQ(ports[i].device, tree.Dev() + "/" + e.name);
      // A by-id name is expected only where the case gives one; it lives under the fake
      // dev/serial/by-id.
      EXPECT_EQ(ports[i].by_id, e.by_id.empty() ? "" : tree.Dev() + "/serial/by-id/" + e.by_id);
      EXPECT_EQ(ports[i].driver, e.driver);
      EXPECT_EQ(ports[i].description, e.description);
      EXPECT_EQ(ports[i].usb_vendor, e.vendor);
      EXPECT_EQ(ports[i].usb_product, e.product);
      EXPECT_EQ(ports[i].usb_serial, e.serial);
      EXPECT_EQ(ports[i].latency_timer_ms, e.latency);
      // Every port listed in every case has real_uart set.
      EXPECT_TRUE(ports[i].real_uart);
    }
  }
}

TEST(SerialPorts, DefaultComNamesGoToTheUartsThenTheAdaptersByStableName) {
  FakeTree tree;
  tree.AddUart("ttyS10", "4");
  tree.AddUart("ttyS2", "4");
  // The order is the UARTs by number (ttyS2 before ttyS10, not string order), then the adapters
  // sorted by by-id name rather than kernel number, and last the adapters with no by-id name.
  tree.AddUart("ttyS3", "0");  // no chip: no COM name
  // The kernel numbered them in the order they were plugged in; by-id names stay.
  tree.AddUsbSerial("ttyUSB0", kFtdi, "usb-Zeta_adapter-if00-port0");
  tree.AddUsbSerial("ttyUSB1", kFtdi, kFtdiId);
  tree.AddAcm("ttyACM0", kArduino);  // no by-id name: after those with one
  std::vector<std::string> names;
  for (const auto& port : platform::DefaultComPorts(tree.Roots()))
    names.push_back(port.device.substr(port.device.rfind('/') + 1));
  EXPECT_EQ(names, (std::vector<std::string>{"ttyS2", "ttyS10", "ttyUSB1", "ttyUSB0", "ttyACM0"}));
}

TEST(SerialPorts, NoSysfsAtAllListsNothing) {
  // Roots that do not exist give an empty list, not an error.
  EXPECT_TRUE(platform::ListSerialPorts({"/nonexistent/sys", "/nonexistent/dev"}).empty());
}

TEST(SerialPorts, ChecksWhatAPathNames) {
  FakeTree tree;
  tree.AddUsbSerial("ttyUSB0", kFtdi, kFtdiId);
  tree.AddUart("ttyS0", "4");
  tree.AddUart("ttyS1", "0");
  // A pseudo-terminal gives a real terminal device that exists outside the fake tree.
  platform::Pty pty;
  ASSERT_TRUE(pty.Valid());
  const fs::path sim_link = tree.Root() / "krt-sensor";
  // A link named like a sensor points at the pty, as a user might set one up.
  fs::create_symlink(pty.SlavePath(), sim_link);
  const fs::path dangling = tree.Root() / "gone";
  // A link to a ttyUSB7 that does not exist, so the link dangles.
  fs::create_symlink(tree.Root() / "dev/ttyUSB7", dangling);
  const std::string dev = tree.Dev() + "/";

  using S = platform::SerialDeviceState;
  struct Case {
    std::string path;
    S state;
    std::string described;  // the device DescribeSerialDevice names; empty: none
  };
  // The by-id link resolves to its ttyUSB0. ttyS1 exists but has no chip, so it is kNotSerial yet
  // still described. The missing path and the dangling link are kMissing and not described. The
  // pty and the link to it are present but have nothing in the fake sysfs to describe. A plain
  // sysfs file is not serial.
  const Case cases[] = {
      {dev + "ttyUSB0", S::kPresent, dev + "ttyUSB0"},
      {dev + "serial/by-id/" + kFtdiId, S::kPresent, dev + "ttyUSB0"},
      {dev + "ttyS0", S::kPresent, dev + "ttyS0"},
      {dev + "ttyS1", S::kNotSerial, dev + "ttyS1"},
      {dev + "ttyS5", S::kMissing, ""},
      {dangling.string(), S::kMissing, ""},
      {pty.SlavePath(), S::kPresent, ""},
      {sim_link.string(), S::kPresent, ""},
      {(tree.Root() / "sys/devices/platform/serial8250/tty/ttyS0/type").string(), S::kNotSerial,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(platform::CheckSerialDevice(c.path, tree.Roots()), c.state);
    const auto info = platform::DescribeSerialDevice(c.path, tree.Roots());
    // Compares the described device, or empty when DescribeSerialDevice gives nothing.
    EXPECT_EQ(info ? info->device : "", c.described);
  }
  // Describing the node itself also fills in its by-id link and its USB serial number.
  const auto usb = platform::DescribeSerialDevice(dev + "ttyUSB0", tree.Roots());
  ASSERT_TRUE(usb);
  EXPECT_EQ(usb->by_id, dev + "serial/by-id/" + kFtdiId);
  EXPECT_EQ(usb->usb_serial, "A50285BI");
}

}  // namespace
