// scan, watch, line and the journal of krt-n56-cli (its records and the
// workbook made of them), as a child process against simulated sensors on a
// pseudo-terminal.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <regex>
#include <sstream>
#include <vector>

#include "sim/sensor_sim.h"
#include "tests/support/child_process.h"
#include "tests/support/cli_folder.h"
#include "tests/support/file_text.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

sim::SensorConfig At(uint8_t address, int32_t serial) {
  sim::SensorConfig c;
  c.address = address;
  c.serial_number = serial;
  c.version = 0x0A05;
  c.restart_ms = 50;
  return c;
}

// Each test gets its own copy of the program, so the log and journal beside
// it are its own, and its own line of sensors.
class CliToolsTest : public CliFolder {
 protected:
  void SetUp() override {
    CliFolder::SetUp();
    sensor.Start();
  }

  std::vector<std::string> Args(std::vector<std::string> args) const {
    args.insert(args.begin(), {"--port", sensor.DevicePath()});
    return Cli(std::move(args));
  }
  ChildResult Run(std::vector<std::string> args) { return RunChild(Args(std::move(args))); }
  std::string Journal() const { return FileText(dir_ / "krt-n56-journal.csv"); }

  sim::SensorSim sensor{std::vector{At(3, 1003), At(7, 1007)}};
};

TEST_F(CliToolsTest, ScanFindsEachSensorOnce) {
  const ChildResult r = Run({"scan", "--from", "1", "--to", "9", "--wait", "200"});
  EXPECT_EQ(r.out, "3\t1003\t10.5\n7\t1007\t10.5\n");
  EXPECT_EQ(r.err, "");  // no progress bar off a terminal
  EXPECT_EQ(r.exit_code, 0);
  // The empty addresses are debug lines, not errors.
  const std::string log = CliLog();
  EXPECT_NE(log.find("[D] Таймаут чтения"), std::string::npos);
  EXPECT_EQ(log.find("[E] Таймаут чтения"), std::string::npos);
}

TEST_F(CliToolsTest, ScanWithoutASensorFails) {
  const ChildResult r = Run({"scan", "--from", "10", "--to", "12", "--wait", "20"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Ни один датчик не ответил по адресам 10..12\n");
  EXPECT_EQ(r.exit_code, 1);
}

// Two sensors at one address are what the scan found: said as such, with a
// status of their own, whether or not anything else answered.
TEST_F(CliToolsTest, ACollisionIsAFindingWithItsOwnStatus) {
  sensor.Plug(At(3, 2003));
  const std::string collision =
      "адрес 3: несколько датчиков\n"
      "Несколько датчиков с одним адресом: подключайте их по одному и давайте каждому свой "
      "адрес (krt-n56-cli start N).\n";
  ChildResult r = Run({"scan", "--from", "2", "--to", "4", "--wait", "200"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, collision);
  EXPECT_EQ(r.exit_code, 5);
  r = Run({"scan", "--from", "3", "--to", "7", "--wait", "200"});
  EXPECT_EQ(r.out, "7\t1007\t10.5\n");
  EXPECT_EQ(r.err, collision);
  EXPECT_EQ(r.exit_code, 5);
}

TEST_F(CliToolsTest, WatchPrintsReadingsAndGoesOnThroughAFailure) {
  ChildProcess cli(Args({"--addr", "3", "watch", "--interval", "20", "--count", "4"}));
  const std::regex reading(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}\t12\.500\t21\.0)");
  const std::string first = cli.ReadLine();
  EXPECT_TRUE(std::regex_match(first, reading)) << first;
  sensor.IgnoreNext(2);  // the first request of each of the next two readings
  const ChildResult r = cli.Wait();
  const auto out = Lines(r.out);
  EXPECT_EQ(out.size(), 1u) << r.out;  // four readings, the first read above
  for (const auto& line : out) EXPECT_TRUE(std::regex_match(line, reading)) << line;
  // Each failure, and what to do once for both: they are of one kind.
  EXPECT_TRUE(std::regex_match(
      r.err, std::regex(R"(\d{4}-[-\d:T.]+\tТаймаут чтения\nПорт [^\n]+, адрес 3\. Датчик не )"
                        R"(ответил\.[^\n]+\n\d{4}-[-\d:T.]+\tТаймаут чтения\n)")))
      << r.err;
  EXPECT_EQ(r.exit_code, 1);
  // Failures only: no frames of the readings.
  const std::string log = CliLog();
  EXPECT_NE(log.find("[E] Таймаут чтения"), std::string::npos);
  EXPECT_EQ(log.find("Передано"), std::string::npos) << log;
}

TEST_F(CliToolsTest, CtrlCEndsAWatch) {
  ChildProcess cli(Args({"--addr", "7", "watch"}));
  EXPECT_NE(cli.ReadLine(), "");
  cli.Signal(SIGINT);
  const ChildResult r = cli.Wait();
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(CliLog().ends_with("[D] Порт закрыт\r\n\r\n"));
}

TEST_F(CliToolsTest, StartIsJournaled) {
  sensor.Unplug(7);
  Run({"start", "9"});
  sensor.SetFault(sim::Fault::kSilent);
  Run({"start", "9"});
  const auto records = Lines(Journal());
  ASSERT_EQ(records.size(), 3u);
  EXPECT_TRUE(
      records[0].starts_with("\xEF\xBB\xBF"
                             "Дата и время,Порт,SN,"))
      << records[0];
  EXPECT_TRUE(
      records[1].ends_with("," + sensor.DevicePath() + ",1003,10.5,12.500,21.0,3,9,9,настроен\r"))
      << records[1];
  EXPECT_TRUE(records[2].ends_with("," + sensor.DevicePath() + ",,,,,,9,,Таймаут чтения\r"))
      << records[2];
}

TEST_F(CliToolsTest, BadValuesAreUsageErrorsNamingTheWord) {
  struct Case {
    std::vector<std::string> args;
    const char* named;
  } cases[] = {
      {{"scan", "--wait", "0"}, "--wait"},
      {{"scan", "--from", "9", "--to", "3"}, "--from 9"},
      {{"scan", "--to", "300"}, "--to: \"300\" — не адрес; для scan допустимо 1..247"},
      {{"scan", "--from", "0"}, "--from: \"0\" — не адрес; для scan допустимо 1..247"},
      {{"scan", "7"}, "\"7\""},
      {{"watch", "--count", "0"}, "--count"},
      {{"watch", "--interval", "x"}, "\"x\""},
      {{"watch", "--wait", "5"}, "--wait"},  // another command's option
      {{"line"}, "line"},
      {{"line", "5", "4"}, "\"4\""},
      {{"line", "5", "6", "7"}, "\"7\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ChildResult r = RunChild(Cli(c.args));
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// A line of fresh sensors, one after another.
class CliLineTest : public CliToolsTest {
 protected:
  void SetUp() override {
    sensor.Unplug(3);
    sensor.Unplug(7);
    CliToolsTest::SetUp();
    sensor.StartLine(Line());
  }
  static sim::LinePlan Line() {
    sim::LinePlan line;
    line.count = 3;
    line.first = At(1, 500);
    line.plug_ms = 200;
    return line;
  }
  static sim::LinePlan SlowLine() {
    sim::LinePlan line = Line();
    line.first.restart_ms = 3000;
    return line;
  }
};

TEST_F(CliLineTest, ConfiguresThreeSlowSensorsOneAfterAnother) {
  // Each needs longer to restart than the ten read-back attempts of "Пуск" last.
  sensor.Unplug(1);
  sensor.StartLine(SlowLine());
  const ChildResult r = Run({"line", "5", "7"});
  EXPECT_EQ(r.out,
            "500 → 5: настроен\n"
            "501 → 6: настроен\n"
            "502 → 7: настроен\n"
            "Настроено: 3, с ошибкой: 0\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(Lines(Journal()).size(), 4u);
}

TEST_F(CliLineTest, CtrlCEndsTheLineWithItsSummary) {
  ChildProcess cli(Args({"line", "5"}));
  EXPECT_EQ(cli.ReadLine(), "500 → 5: настроен");
  cli.Signal(SIGINT);
  const ChildResult r = cli.Wait();
  EXPECT_TRUE(r.out.ends_with("Настроено: 1, с ошибкой: 0\n") ||
              r.out.ends_with("Настроено: 2, с ошибкой: 0\n"))
      << r.out;
  EXPECT_EQ(r.exit_code, 0);
}

}  // namespace

TEST_F(CliToolsTest, JournalBecomesAWorkbook) {
  const fs::path xlsx = dir_ / "j.xlsx";
  ChildResult r = RunChild(Cli({"journal", "--xlsx", xlsx.string()}));
  EXPECT_EQ(r.err, "Журнал наладки не прочитан: " + (dir_ / "krt-n56-journal.csv").string() +
                       ": журнала ещё нет: его начинает первый «Пуск»\n");
  EXPECT_EQ(r.exit_code, 1);
  WriteText(dir_ / "krt-n56-journal.csv", "Дата и время,Порт\r\n2026-12-17 09:05:03,COM3\r\n");
  r = RunChild(Cli({"journal", "--xlsx", xlsx.string()}));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(FileText(xlsx).starts_with("PK"));  // a zip, as every workbook
  r = RunChild(Cli({"journal"}));
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("--xlsx ФАЙЛ"), std::string::npos) << r.err;
  // It opens no port, so a port given to it counts for nothing.
  r = Run({"journal", "--xlsx", xlsx.string()});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("ключ --port не действует с командой journal"), std::string::npos) << r.err;
}
