// krt-n56-cli on network lines: the simulated sensor behind each kind of
// line, and a Modbus TCP gateway of pymodbus parts, all on 127.0.0.1.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "sim/sensor_sim.h"
#include "tests/support/child_process.h"
#include "tests/support/file_text.h"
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
    EXPECT_EQ(cli.Log(sensor.DevicePath()), terminal_cli.Log(on_terminal.DevicePath()));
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

}  // namespace
