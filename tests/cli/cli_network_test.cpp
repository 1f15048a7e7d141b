// krt-n56-cli on network lines: the simulated sensor behind each kind of
// line, and a Modbus TCP gateway of pymodbus parts, all on 127.0.0.1.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <regex>
#include <sstream>

#include "sim/sensor_sim.h"
#include "tests/support/child_process.h"
#include "tests/support/file_text.h"
#include "tests/support/frames.h"
#include "tests/support/pymodbus_peer.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

// Each run gets its own copy of the program, so the log and journal beside it are its own.
class CliCopy {
 public:
  explicit CliCopy(const std::string& name) : dir_(FreshTestFolder("-" + name)) {
    fs::copy_file(KRT_CLI_PATH, dir_ / "krt-n56-cli");
  }
  const fs::path& Dir() const { return dir_; }
  void WriteSettings(const std::string& text) const { WriteText(dir_ / "krt-n56-setup.ini", text); }
  ChildResult Run(std::vector<std::string> args) const {
    args.insert(args.begin(), (dir_ / "krt-n56-cli").string());
    return RunChild(args);
  }
  // The log without its time stamps, port_name written as PORT.
  std::string Log(const std::string& port_name) const {
    std::string text = FileText(dir_ / "krt-n56-cli.log");
    text = std::regex_replace(text, std::regex(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d: )"), "");
    return std::regex_replace(
        text, std::regex(std::regex_replace(port_name, std::regex(R"([.?*+/\[\]])"), R"(\$&)")),
        "PORT");
  }
  // The journal without its time stamps, port_name written as PORT.
  std::string Journal(const std::string& port_name) const {
    std::string text = FileText(dir_ / "krt-n56-journal.csv");
    text = std::regex_replace(text, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"), "TIME");
    const size_t at = text.find(port_name);
    return at == std::string::npos ? text : text.replace(at, port_name.size(), "PORT");
  }

 private:
  fs::path dir_;
};

// A log as comparable across kinds of line: the turnaround figures of its
// "Связь:" line left out, and a Modbus TCP line's frames written as the RTU
// frames of the same unit and PDU (the MBAP header off, the CRC on).
std::string Comparable(std::string log, bool mbap) {
  log = std::regex_replace(log, std::regex("ответ через [^\r\n]*"), "ответ через …");
  if (!mbap) return log;
  const std::regex frame(R"((Передано|Принято): ((?:[0-9A-F]{2} ?)+))");
  std::string out;
  auto at = log.cbegin();
  for (std::sregex_iterator it(log.begin(), log.end(), frame), end; it != end; ++it) {
    out.append(at, log.cbegin() + it->position());
    Bytes bytes;
    std::istringstream hex((*it)[2]);
    for (unsigned b = 0; hex >> std::hex >> b;) bytes.push_back(static_cast<uint8_t>(b));
    if (bytes.size() > 6) bytes.erase(bytes.begin(), bytes.begin() + 6);
    bytes = WithCrc(bytes);
    out +=
        (*it)[1].str() + ": " + TModbus::HexDump(bytes.data(), static_cast<int32_t>(bytes.size()));
    at = log.cbegin() + it->position() + it->length();
  }
  out.append(at, log.cend());
  return out;
}

// Back from its restart before the restart command's own wait for a reply
// ends, so that the read-back's attempts do not depend on timing.
sim::SensorConfig QuickRestart() {
  sim::SensorConfig config;
  config.restart_ms = 20;
  return config;
}

TEST(CliNetwork, StartGivesTheRowsJournalAndLogOfATerminal) {
  sim::SensorSim on_terminal(QuickRestart());
  on_terminal.Start();
  const CliCopy terminal_cli("terminal");
  const ChildResult expected = terminal_cli.Run({"--port", on_terminal.DevicePath(), "start", "7"});
  ASSERT_EQ(expected.exit_code, 0) << expected.err;
  ASSERT_NE(terminal_cli.Log(on_terminal.DevicePath()).find("[D] Передано: 00 03 00 02 00 02"),
            std::string::npos);
  for (const sim::NetworkMode mode :
       {sim::NetworkMode::kRawTcp, sim::NetworkMode::kRfc2217, sim::NetworkMode::kModbusTcp}) {
    sim::SensorSim sensor(QuickRestart());
    sensor.StartOnNetwork(mode, 0);
    SCOPED_TRACE(sensor.DevicePath());
    const CliCopy cli(sensor.DevicePath().substr(0, sensor.DevicePath().find(':')));
    const ChildResult r = cli.Run({"--port", sensor.DevicePath(), "start", "7"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, expected.out);
    EXPECT_EQ(sensor.Address(), 7);
    const std::string log = cli.Log(sensor.DevicePath());
    if (mode == sim::NetworkMode::kModbusTcp) {  // the frames as they travelled
      EXPECT_NE(log.find("[D] Передано: 00 01 00 00 00 06 00 03 00 02 00 02\r\n"),
                std::string::npos);
    }
    EXPECT_EQ(Comparable(log, mode == sim::NetworkMode::kModbusTcp),
              Comparable(terminal_cli.Log(on_terminal.DevicePath()), false));
    EXPECT_EQ(cli.Journal(sensor.DevicePath()), terminal_cli.Journal(on_terminal.DevicePath()));
  }
}

TEST(CliNetwork, ScanFindsExactlyTheSensorsBehindAGateway) {
  std::vector<sim::SensorConfig> sensors(3);
  sensors[0].address = 3;
  sensors[1].address = 9;
  sensors[2].address = 11;
  sensors[1].serial_number = 77;
  sim::SensorSim behind_gateway(sensors);
  behind_gateway.Start();
  const PymodbusPeer gateway(KRT_MBTCP_GATEWAY, {behind_gateway.DevicePath()});
  ASSERT_TRUE(gateway.Path().starts_with("mbtcp://")) << gateway.Path();
  sim::SensorSim ours(sensors);
  ours.StartOnNetwork(sim::NetworkMode::kModbusTcp, 0);
  const std::string expected = "3\t123456\t1.2\n9\t77\t1.2\n11\t123456\t1.2\n";
  for (const std::string& port : {gateway.Path(), ours.DevicePath()}) {
    SCOPED_TRACE(port);
    const ChildResult r = CliCopy("scan").Run({"--port", port, "scan", "--to", "14"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");
  }
}

TEST(CliNetwork, AComNumberReachesANetworkLineThroughThePortsSection) {
  sim::SensorSim sensor;
  sensor.StartOnNetwork(sim::NetworkMode::kRawTcp, 0);
  const CliCopy cli("ports");
  cli.WriteSettings("[Ports]\r\nCOM7=" + sensor.DevicePath() + "\r\n");
  const ChildResult read = cli.Run({"--port", "COM7", "read-l"});
  EXPECT_EQ(read.out, "12.500\n") << read.err;
  const ChildResult list = cli.Run({"list-ports"});
  EXPECT_NE(list.out.find("COM7\t" + sensor.DevicePath() +
                          "\t-\t-\t-\tсетевая линия\tстрока раздела \"Ports\": COM7=" +
                          sensor.DevicePath() + "\n"),
            std::string::npos)
      << list.out;
}

TEST(CliNetwork, FailuresNameTheAddressAndTheNextStep) {
  struct Case {
    const char* port;
    const char* advice;  // in the error output
  };
  const Case cases[] = {
      {"tcp://sensor.invalid:4001", "Узел sensor.invalid (tcp://sensor.invalid:4001) не найден"},
      {"mbtcp://127.0.0.1:1", "На 127.0.0.1:1 (mbtcp://127.0.0.1:1) соединение не принимается"},
      {"rfc2217://127.0.0.1", "Сетевой порт записан неверно: rfc2217://127.0.0.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    const ChildResult r = CliCopy("fail").Run({"--port", c.port, "read-l"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(c.advice), std::string::npos) << r.err;
  }
  // The resolver's failure in Russian, as every other text of the system.
  const ChildResult r = CliCopy("fail").Run({"--port", "tcp://sensor.invalid:4001", "read-l"});
  EXPECT_TRUE(r.err.starts_with("Имя узла не найдено\n")) << r.err;
}

// A gateway with no sensor at the address asked, and with two sensors that
// both answer address 0: steps about the gateway, never a USB adapter or the
// wires; the collision, which the gateway drops as it drops a missing reply,
// is named as what the time-out may be.
TEST(CliNetwork, AdviceSpeaksOfTheGateway) {
  std::vector<sim::SensorConfig> sensors(2);
  sensors[0].address = 3;
  sensors[1].address = 4;
  sim::SensorSim gateway(sensors);
  gateway.StartOnNetwork(sim::NetworkMode::kModbusTcp, 0);
  const std::string collision = "их ответы накладываются";
  const ChildResult none =
      CliCopy("gw").Run({"--port", gateway.DevicePath(), "--addr", "9", "read-sn"});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_TRUE(none.err.starts_with("Таймаут чтения\nПорт " + gateway.DevicePath() +
                                   ", адрес 9. Шлюз 127.0.0.1:"))
      << none.err;
  EXPECT_EQ(none.err.find(collision), std::string::npos) << none.err;
  const ChildResult both = CliCopy("gw").Run({"--port", gateway.DevicePath(), "read-sn"});
  EXPECT_EQ(both.exit_code, 1);
  EXPECT_TRUE(both.err.starts_with("Таймаут чтения\n")) << both.err;
  EXPECT_NE(both.err.find(collision), std::string::npos) << both.err;
  for (const std::string& err : {none.err, both.err})
    for (const char* never : {"Адаптер", "Отключите", "провода A и B", "list-ports"})
      EXPECT_EQ(err.find(never), std::string::npos) << err;
}

// inventory: three lines at once (two network lines, one terminal) and one
// that refuses, in the order given; a sensor at each address with its values,
// a collision as one row, the refused line as one row; the same as JSON and as
// a workbook; each log line says whose it is.
TEST(CliNetwork, InventoryListsEverySensorOfEveryLine) {
  const auto at = [](uint8_t address, int32_t serial, float l) {
    sim::SensorConfig c;
    c.address = address;
    c.serial_number = serial;
    c.displacement = l;
    return c;
  };
  sim::SensorSim first(std::vector{at(3, 1003, 1.25f), at(9, 77, 2.5f)});
  first.StartOnNetwork(sim::NetworkMode::kRawTcp, 0);
  sim::SensorSim second(std::vector{at(5, 1005, 3.0f), at(11, 1, 1), at(11, 2, 1)});
  second.StartOnNetwork(sim::NetworkMode::kRawTcp, 0);
  sim::SensorSim terminal(std::vector{at(7, 1007, 4.0f)});
  terminal.Start();
  const std::string a = first.DevicePath(), b = second.DevicePath(), c = terminal.DevicePath();
  const std::string refused = "tcp://127.0.0.1:1";
  const std::string collision =
      "ответы нескольких датчиков наложились: похоже, этот адрес у нескольких датчиков";
  const std::string rows = a + "\t3\t1003\t1.2\t1.250\t21.0\tнайден\n" +  //
                           a + "\t9\t77\t1.2\t2.500\t21.0\tнайден\n" +    //
                           b + "\t5\t1005\t1.2\t3.000\t21.0\tнайден\n" +  //
                           b + "\t11\t-\t-\t-\t-\t" + collision + "\n" +  //
                           c + "\t7\t1007\t1.2\t4.000\t21.0\tнайден\n";
  const CliCopy cli("inventory");
  // A wait with wide margins: a busy machine must not make the simulators
  // (which hear a request only after its silence) late. The wait that follows
  // the line is the scan's own test.
  const ChildResult all = cli.Run({"inventory", "--to", "12", "--wait", "100", a, b, c});
  EXPECT_EQ(all.exit_code, 0) << all.err;
  EXPECT_EQ(all.out, rows);
  // Not a terminal: a line on stderr as each line ends.
  EXPECT_NE(all.err.find(b + ": датчиков 1, коллизий 1, "), std::string::npos) << all.err;

  const fs::path folder = FreshTestFolder("-inventory-files");
  const std::string xlsx = (folder / "inventory.xlsx").string();
  const ChildResult with_refused =
      cli.Run({"inventory", "--to", "12", "--wait=100", "--xlsx", xlsx, a, refused, b, c});
  EXPECT_EQ(with_refused.exit_code, 1);
  const size_t refused_row = with_refused.out.find(refused + "\t-\t-\t-\t-\t-\t");
  ASSERT_NE(refused_row, std::string::npos) << with_refused.out;
  const size_t refused_end = with_refused.out.find('\n', refused_row) + 1;
  std::string others = with_refused.out;
  others.erase(refused_row, refused_end - refused_row);
  EXPECT_EQ(others, rows);
  EXPECT_EQ(refused_row, rows.find(b));  // in the order given

  const std::string workbook = RunChild({KRT_READ_INVENTORY, "xlsx", xlsx}).out;
  for (const std::string& expected : {
           std::string("sheet Инвентаризация freeze A2 filter A1:G7\n"),
           // One page wide (1, the default, is left out), as tall as it takes.
           std::string("print landscape fit True None 0 titles $1:$1 grid True\n"),
           "A2 s " + a +
               " General\nB2 n 3 0\nC2 n 1003 0\nD2 s 1.2 General\nE2 n 1.25 0.000\n"
               "F2 n 21 0.0\nG2 s найден General\n",
           "B6 n 11 0\nG6 s " + collision + " General\n",
           "A4 s " + refused + " General\n",
           std::string("sheet Линии freeze A2 filter A1:E5\n"),
           "A4 s " + b + " General\nB4 n 1 0\nC4 n 1 0\n",
       })
    EXPECT_NE(workbook.find(expected), std::string::npos) << expected << "\n" << workbook;

  const ChildResult json = cli.Run({"inventory", "--json", "--to=12", "--wait", "100", a, c});
  EXPECT_EQ(json.exit_code, 0) << json.err;
  WriteText(folder / "inventory.json", json.out);
  const ChildResult parsed =
      RunChild({KRT_READ_INVENTORY, "json", (folder / "inventory.json").string()});
  EXPECT_EQ(parsed.exit_code, 0) << parsed.err;
  EXPECT_EQ(parsed.out, "{\"address\": 3, \"l\": 1.25, \"line\": \"" + a +
                            "\", \"result\": \"found\", \"serial_number\": 1003, \"t\": 21.0, "
                            "\"version\": \"1.2\"}\n"
                            "{\"address\": 9, \"l\": 2.5, \"line\": \"" +
                            a +
                            "\", \"result\": \"found\", \"serial_number\": 77, \"t\": 21.0, "
                            "\"version\": \"1.2\"}\n"
                            "{\"address\": 7, \"l\": 4.0, \"line\": \"" +
                            c +
                            "\", \"result\": \"found\", \"serial_number\": 1007, \"t\": 21.0, "
                            "\"version\": \"1.2\"}\n");

  // Every line the links wrote says which line it belongs to.
  const std::string log = FileText(cli.Dir() / "krt-n56-cli.log");
  EXPECT_NE(log.find("[" + a + "] Передано: 03 03 00 18 00 01"), std::string::npos);
  EXPECT_NE(log.find("[" + c + "] Принято: SN=1007"), std::string::npos);
  EXPECT_EQ(log.find("[D] Передано: "), std::string::npos) << "a frame without its line";
}

// Ctrl+C: every line stops at once; what was listed stays, and each line not
// scanned to its end says so.
TEST(CliNetwork, InventoryStoppedListsWhatItFoundAsIncomplete) {
  sim::SensorSim sensor;
  sensor.StartOnNetwork(sim::NetworkMode::kRawTcp, 0);
  const std::string refused = "tcp://127.0.0.1:1";
  const fs::path folder = FreshTestFolder("-inventory-stop");
  fs::copy_file(KRT_CLI_PATH, folder / "krt-n56-cli");
  // A wait that makes the sweep last minutes: only Ctrl+C ends it.
  ChildProcess cli({(folder / "krt-n56-cli").string(), "inventory", "--wait", "1000", refused,
                    sensor.DevicePath()});
  // The refused line comes first, so the run is under way once it is listed.
  EXPECT_TRUE(cli.ReadLine().starts_with(refused + "\t-\t")) << "no row for the refused line";
  cli.Signal(SIGINT);
  const ChildResult r = cli.Wait();
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find(sensor.DevicePath() + "\t-\t-\t-\t-\t-\tпрервано: "), std::string::npos)
      << r.out;
  EXPECT_NE(r.err.find("Инвентаризация прервана: список неполный"), std::string::npos) << r.err;
}

}  // namespace
