// krt-n56-cli with the journal's database: a PostgreSQL server the test
// starts, simulated sensors on 127.0.0.1, each program a copy of its own (its
// own bench folder: settings, log, journal, outbox).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "../app/db/pg_server.h"
#include "../app/window/recording_view.h"
#include "app/store/journal.h"
#include "app/store/settings.h"
#include "app/window/main_window.h"
#include "platform/identity.h"
#include "sim/sensor_sim.h"
#include "tests/support/child_process.h"
#include "tests/support/file_text.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

// A copy of the program in a folder of its own, set to the database.
class Bench {
 public:
  Bench(const std::string& name, const std::string& conninfo) : dir_(FreshTestFolder("-" + name)) {
    fs::copy_file(KRT_CLI_PATH, dir_ / "krt-n56-cli");
    WriteText(dir_ / "krt-n56-setup.ini", "[Journal]\nDatabase=" + conninfo + "\n");
  }
  const fs::path& Dir() const { return dir_; }
  ChildResult Run(std::vector<std::string> args) const {
    args.insert(args.begin(), (dir_ / "krt-n56-cli").string());
    return RunChild(args);
  }

 private:
  fs::path dir_;
};

class CliDbTest : public ::testing::Test {
 protected:
  TPgServer server_;
};

sim::SensorConfig At(uint8_t address, int32_t serial, float l) {
  sim::SensorConfig c;
  c.address = address;
  c.serial_number = serial;
  c.displacement = l;
  return c;
}

// The sensor "Пуск" configures in these tests: at 7, quick to restart.
sim::SensorConfig QuickSensor() {
  sim::SensorConfig config = At(7, 4242, 12.5f);
  config.restart_ms = 20;
  return config;
}

// Every row of an inventory, a refused line's too, and each line's summary,
// one run id for them all; a line where nothing answered is there as a summary.
TEST_F(CliDbTest, AnInventoryIsRecordedRowByRowWithItsRun) {
  sim::SensorSim first(std::vector{At(3, 1003, 1.25f), At(9, 77, 2.5f)});
  first.StartOnNetwork(sim::NetworkMode::kRawTcp, 0);
  sim::SensorSim empty(std::vector<sim::SensorConfig>{});
  empty.StartOnNetwork(sim::NetworkMode::kRawTcp, 0);
  const std::string a = first.DevicePath(), none = empty.DevicePath();
  const std::string refused = "tcp://127.0.0.1:1";
  const Bench bench("db-inventory", server_.Conninfo());
  const ChildResult run = bench.Run({"inventory", "--to", "12", "--wait", "100", a, refused, none});
  EXPECT_EQ(run.exit_code, 1) << run.err;  // the refused line
  // The program's end waits for what is in flight.
  EXPECT_EQ(server_.Sql("SELECT line, address, serial_number, version, displacement_mm, "
                        "temperature_c, result, message IS NOT NULL FROM krt_inventory "
                        "ORDER BY line = '" +
                        refused + "', address"),
            a + "|3|1003|1.2|1.25|21|found|f\n" + a + "|9|77|1.2|2.5|21|found|f\n" + refused +
                "||||||line_failed|t");
  EXPECT_EQ(server_.Sql("SELECT line, sensors, collisions, failure IS NOT NULL, stopped "
                        "FROM krt_inventory_line ORDER BY line = '" +
                        none + "', line = '" + refused + "'"),
            a + "|2|0|f|f\n" + refused + "|0|0|t|f\n" + none + "|0|0|f|f");
  EXPECT_EQ(server_.Sql("SELECT count(DISTINCT run_id) || ' ' || count(DISTINCT run_started_at) "
                        "|| ' ' || pg_typeof(min(run_started_at))::text FROM "
                        "(SELECT run_id, run_started_at FROM krt_inventory UNION ALL "
                        "SELECT run_id, run_started_at FROM krt_inventory_line) runs"),
            "1 1 timestamp with time zone");
  EXPECT_EQ(server_.Sql("SELECT max(version) FROM krt_schema_version"), "2");

  // The plant's inventory: of each line its latest run; the line that had
  // sensors at 3 and 9 has only 3 now.
  first.Stop();
  sim::SensorSim again(std::vector{At(3, 1003, 1.25f)});
  again.StartOnNetwork(sim::NetworkMode::kRawTcp, 0);
  server_.Sql("UPDATE krt_inventory SET line = '" + again.DevicePath() + "' WHERE line = '" + a +
              "'; UPDATE krt_inventory_line SET line = '" + again.DevicePath() +
              "' WHERE line = '" + a + "'");
  EXPECT_EQ(bench.Run({"inventory", "--to", "12", "--wait", "100", again.DevicePath()}).exit_code,
            0);
  const std::string xlsx = (bench.Dir() / "plant-inventory.xlsx").string();
  const ChildResult plant = bench.Run({"inventory", "--from-db", "--xlsx", xlsx});
  EXPECT_EQ(plant.exit_code, 0) << plant.err;
  const std::string book = RunChild({KRT_READ_INVENTORY, "xlsx", xlsx}).out;
  for (const std::string& expected : std::vector<std::string>{
           std::string("sheet Инвентаризация freeze A2 filter A1:J3\nprint"),
           "A2 s " + refused + " General\nG2 s ",
           "A3 s " + again.DevicePath() + " General\nB3 n 3 0\nC3 n 1003 0\nD3 s 1.2 General\n" +
               "E3 n 1.25 0.000\nF3 n 21 0.0\nG3 s найден General\nH3 s " + platform::HostName(),
           "sheet Линии freeze A2 filter A1:H4\n", "H1 s Дата и время"})
    EXPECT_NE(book.find(expected), std::string::npos) << expected << "\n" << book;
  EXPECT_EQ(book.find(" n 9 0"), std::string::npos) << book;
}

// Two benches' programs and a window, each "Пуск" after "Пуск" at once:
// every record in the database once, each writer's all there.
TEST_F(CliDbTest, TwoProgramsAndAWindowAtOnceLeaveEveryRecordOnce) {
  constexpr int kStarts = 5;
  std::vector<std::unique_ptr<sim::SensorSim>> sensors;
  for (int32_t serial : {101, 102, 103}) {
    sim::SensorConfig config = At(7, serial, 1.0f);
    config.restart_ms = 20;
    sensors.push_back(std::make_unique<sim::SensorSim>(config));
    sensors.back()->StartOnNetwork(sim::NetworkMode::kRawTcp, 0);
  }
  const Bench a("db-at-once-a", server_.Conninfo()), b("db-at-once-b", server_.Conninfo());
  const auto starts = [&](const Bench& bench, const sim::SensorSim& sensor) {
    for (int i = 0; i < kStarts; ++i)
      EXPECT_EQ(bench.Run({"--port", sensor.DevicePath(), "start", "5"}).exit_code, 0);
  };
  std::thread first(starts, std::cref(a), std::cref(*sensors[0]));
  std::thread second(starts, std::cref(b), std::cref(*sensors[1]));
  for (const char* name : {"krt-n56-outbox.csv", "krt-n56-outbox-sent.csv", "krt-n56-journal.csv"})
    fs::remove(JournalFolder() + name);
  std::ofstream(SettingsPath(), std::ios::binary)
      << "[Ports]\nCOM3=" << sensors[2]->DevicePath()
      << "\n[Setup]\nComPort=3\nAddr=5\n[Journal]\nDatabase=" << server_.Conninfo() << "\n";
  {
    RecordingView view;
    TMainWindow window(view);
    window.FormCreate();
    for (int i = 0; i < kStarts; ++i) {
      window.StartButtonClick();
      EXPECT_EQ(view.status, "Датчик настроен: адрес 5; записано в журнал наладки");
    }
    // The plant's journal from the window, as far as the server has it.
    view.save_path = (a.Dir() / "from-window.xlsx").string();
    window.MenuClick(TMenuCommand::kSavePlantJournal);
    EXPECT_EQ(view.status, "Журнал завода сохранён: " + view.save_path);
    EXPECT_TRUE(FileText(view.save_path).starts_with("PK"));
  }  // its end sends what waits
  first.join();
  second.join();
  // Whatever an end left waiting goes now.
  for (const Bench* bench : {&a, &b}) {
    const ChildResult sync = bench->Run({"journal", "--sync"});
    EXPECT_EQ(sync.exit_code, 0) << sync.err;
    EXPECT_NE(sync.out.find("Ждут отправки: 0\n"), std::string::npos) << sync.out;
  }
  // The same counts in English: nothing left to send.
  const ChildResult english = a.Run({"--lang", "en", "journal", "--sync"});
  EXPECT_EQ(english.out, "Sent to the database: 0\nWaiting to be sent: 0\n");
  EXPECT_EQ(english.exit_code, 0) << english.err;
  EXPECT_EQ(server_.Sql("SELECT serial_number || ':' || count(*) || '/' || count(DISTINCT id) "
                        "FROM krt_journal GROUP BY serial_number ORDER BY serial_number"),
            "101:5/5\n102:5/5\n103:5/5");
  fs::remove(SettingsPath());
}

// journal --xlsx --from-db: the records of every bench, as the bench's own
// workbook with its bench and user; the filters; the failures, said clearly.
TEST_F(CliDbTest, ThePlantsJournalComesFromTheDatabase) {
  sim::SensorSim sensor(QuickSensor());
  sensor.StartOnNetwork(sim::NetworkMode::kRawTcp, 0);
  const Bench bench("db-journal", server_.Conninfo());
  for (const char* address : {"5", "6"})
    EXPECT_EQ(bench.Run({"--port", sensor.DevicePath(), "start", address}).exit_code, 0);
  // Another bench's record, a serial number of its own.
  server_.Sql(
      "INSERT INTO krt_journal (id, bench, os_user, recorded_at, demo, port, serial_number, "
      "result) VALUES (gen_random_uuid(), 'bench-2', 'ivanov', '2026-01-05 12:00:00+00', false, "
      "'COM4', 17, 'Таймаут чтения')");
  const std::string xlsx = (bench.Dir() / "plant.xlsx").string();
  const auto book = [&](std::vector<std::string> filter) {
    std::vector<std::string> args = {"journal", "--xlsx", xlsx, "--from-db"};
    args.insert(args.end(), filter.begin(), filter.end());
    const ChildResult run = bench.Run(args);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return RunChild({KRT_READ_INVENTORY, "xlsx", xlsx}).out;
  };
  const std::string all = book({});
  for (const std::string& expected : std::vector<std::string>{
           std::string("sheet Журнал наладки freeze A2 filter A1:L4\n"),
           std::string("K1 s Стенд General\nL1 s Пользователь General\n"),
           std::string("A2 d 2026-01-05 "),  // the oldest first, in this machine's time
           std::string("B2 s COM4 General\nC2 n 17 0\nJ2 s Таймаут чтения General\nK2 s "
                       "bench-2 General\nL2 s ivanov General\n"),
           "B3 s " + sensor.DevicePath() +
               " General\nC3 n 4242 0\nD3 s 1.2 General\nE3 n 12.5 0.000\nF3 n 21 0.0\n"
               "G3 n 7 0\nH3 n 5 0\nI3 n 5 0\nJ3 s настроен General\nK3 s " +
               platform::HostName() + " General\nL3 s " + platform::UserName(),
           std::string("H4 n 6 0")})
    EXPECT_NE(all.find(expected), std::string::npos) << expected << "\n" << all;
  EXPECT_NE(book({"--sn", "17"}).find("filter A1:L2\n"), std::string::npos);
  EXPECT_NE(book({"--bench", platform::HostName()}).find("filter A1:L3\n"), std::string::npos);
  EXPECT_NE(book({"--since", "2026-01-05", "--bench", "bench-2", "--sn=17"}).find("filter A1:L2\n"),
            std::string::npos);
  EXPECT_NE(book({"--since", "2099-01-01"}).find("filter A1:L1\n"), std::string::npos);

  // Said once, with what to do; the password never shown.
  struct Case {
    std::string settings;
    std::vector<std::string> args;
    int exit_code;
    std::string said;
  } cases[] = {
      {"", {}, 1, "База данных журнала не задана: [Journal] Database= в "},
      {"[Journal]\nDatabase=host=127.0.0.1 port=1 dbname=postgres connect_timeout=2\n",
       {},
       1,
       "Журнал завода не прочитан из базы данных: База данных журнала недоступна: "},
      {"[Journal]\nDatabase=" + server_.Conninfo("krt", "wrong-secret") + "\n",
       {},
       1,
       "Журнал завода не прочитан из базы данных: База данных журнала не приняла вход: "},
      {"", {"--since", "2026-02-30"}, 2, "--since: \"2026-02-30\" — не дата"},
      {"", {"--sn", "17"}, 2, "ключи --since, --sn и --bench действуют только с --from-db"},
  };
  for (const Case& c : cases) {
    WriteText(bench.Dir() / "krt-n56-setup.ini", c.settings);
    std::vector<std::string> args = {"journal", "--xlsx", xlsx};
    if (c.exit_code == 1) args.push_back("--from-db");
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ChildResult run = bench.Run(args);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("wrong-secret"), std::string::npos) << run.err;
  }
}

// --from-db sends this bench's waiting records before it reads, so the
// workbook has what the bench just did; when they cannot go (an office login
// that may read but not write), the workbook has what the server has and the
// program says how many of its own are missing.
TEST_F(CliDbTest, FromDbSendsThisBenchsWaitingRecordsFirst) {
  sim::SensorSim sensor(QuickSensor());
  sensor.StartOnNetwork(sim::NetworkMode::kRawTcp, 0);
  const Bench bench("db-from-db", server_.Conninfo());
  server_.Stop();
  EXPECT_EQ(bench.Run({"--port", sensor.DevicePath(), "start", "5"}).exit_code, 0);
  server_.Start();
  const std::string xlsx = (bench.Dir() / "plant.xlsx").string();
  const ChildResult sent = bench.Run({"journal", "--xlsx", xlsx, "--from-db"});
  EXPECT_EQ(sent.exit_code, 0) << sent.err;
  EXPECT_EQ(sent.err, "");
  const std::string book = RunChild({KRT_READ_INVENTORY, "xlsx", xlsx}).out;
  EXPECT_NE(book.find("filter A1:L2\n"), std::string::npos) << book;
  EXPECT_NE(book.find("H2 n 5 0"), std::string::npos) << book;

  server_.Sql(
      "CREATE ROLE office LOGIN PASSWORD 'office'; GRANT SELECT ON ALL TABLES IN SCHEMA "
      "public TO office");
  WriteText(bench.Dir() / "krt-n56-setup.ini",
            "[Journal]\nDatabase=" + server_.Conninfo("office", "office") + "\n");
  EXPECT_EQ(bench.Run({"--port", sensor.DevicePath(), "start", "6"}).exit_code, 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"journal", "--xlsx", xlsx, "--from-db"},
        std::vector<std::string>{"inventory", "--from-db", "--xlsx", xlsx}}) {
    const ChildResult run = bench.Run(args);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.err.find("Записи этого стенда не отправлены в базу данных и в книгу не вошли: 1 "
                           "(с "),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("GRANT"), std::string::npos) << run.err;
  }
  EXPECT_NE(RunChild({KRT_READ_INVENTORY, "xlsx", xlsx}).out.find("sheet Инвентаризация"),
            std::string::npos);
  EXPECT_EQ(server_.Sql("SELECT string_agg(address_asked::text, ' ') FROM krt_journal"), "5");
}

}  // namespace
