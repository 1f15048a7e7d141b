// The journal's database off the operation's path: the time of "Пуск" (start)
// against the simulated sensor in process with no database, with one, and with
// one that refuses connections, in one run; then the time to send 10,000
// queued records. Run by hand against a server you started:
//   bin/journal_db_bench "host=127.0.0.1 port=5432 dbname=postgres user=krt"
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/db/journal_database.h"
#include "app/db/journal_record.h"
#include "app/ops/commissioning.h"
#include "app/wiring/startup.h"
#include "device/modbus.h"
#include "sim/sensor_sim.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kStarts = 40;
constexpr int kQueued = 10000;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// The median time of kStarts "Пуск" with the journal (and its copy, when db is set) in folder.
double StartMedianMs(const std::string& folder, const std::string& conninfo) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::unique_ptr<TJournalDatabase> db;
  if (!conninfo.empty()) db = std::make_unique<TJournalDatabase>(conninfo, folder, false);
  sim::SensorConfig config;
  config.address = 7;
  config.restart_ms = 0;
  sim::SensorSim sensor(config);
  sensor.StartInProcess();
  auto link = MakeLink("/nonexistent/krt-n56-setup.ini");
  link->SetTransportOpener(sensor.Opener());
  link->SetPortName("COM1");
  std::vector<double> times;
  for (int i = 0; i < kStarts; ++i) {
    const auto begin = Clock::now();
    RunCommissioning(
        *link, 5, [](TRow, const std::string&) {}, folder + "krt-n56-journal.csv",
        [](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); });
    times.push_back(Ms(Clock::now() - begin));
  }
  if (db) db->Sender().exit_grace_ms = 0;
  std::nth_element(times.begin(), times.begin() + kStarts / 2, times.end());
  return times[kStarts / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("journal_db_bench CONNINFO (a PostgreSQL server to write to)\n", stderr);
    return 2;
  }
  const std::string conninfo = argv[1];
  const std::string base = (fs::temp_directory_path() / "krt-journal-db-bench").string() + "/";
  const double none = StartMedianMs(base + "none/", "");
  const double with = StartMedianMs(base + "with/", conninfo);
  const double stopped = StartMedianMs(base + "stopped/", "host=127.0.0.1 port=1 dbname=postgres");
  std::printf("start, median of %d: no database %.2f ms, with %.2f ms, stopped %.2f ms\n", kStarts,
              none, with, stopped);

  const std::string folder = base + "queued/";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const TOutbox outbox(folder);
  TJournalEntry entry{{2026, 12, 17, 9, 30, 0, 0, 180}, "COM1", {}, 5, kJournalOk};
  for (int i = 0; i < kQueued; ++i) outbox.Append(JournalRecord(entry, false));
  const auto begin = Clock::now();
  TDbSender sender(conninfo, outbox, {&JournalKind()});
  const TSendReport report = sender.FlushFor(600000);
  const double sent_ms = Ms(Clock::now() - begin);
  std::printf("send %d queued: %llu sent in %.0f ms%s\n", kQueued,
              static_cast<unsigned long long>(report.sent), sent_ms,
              report.problem ? (" — " + report.problem.text).c_str() : "");
  fs::remove_all(base);
  return report.sent == static_cast<uint64_t>(kQueued) ? 0 : 1;
}
