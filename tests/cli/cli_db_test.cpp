// krt-n56-cli with the journal's database: a PostgreSQL server the test
// starts, simulated sensors on 127.0.0.1, each program a copy of its own (its
// own bench folder: settings, log, journal, outbox).

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "../app/db/pg_server.h"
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
}

}  // namespace
