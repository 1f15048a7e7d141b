// The journal in a real PostgreSQL server the test starts: what arrives, a
// server that is down, killed, frozen or back, and the failures a user is told.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "../sim_link.h"
#include "app/db/db_sender.h"
#include "app/db/journal_database.h"
#include "app/db/journal_record.h"
#include "app/ops/commissioning.h"
#include "platform/catalogue.h"
#include "platform/identity.h"
#include "sim/sensor_sim.h"
#include "tests/support/file_text.h"
#include "tests/support/test_folder.h"

#include "pg_server.h"

namespace {

namespace fs = std::filesystem;

// A fixed entry that the burst and refused-record cases turn into outbox records with
// JournalRecord; the refused case later finds its result text "настроен" in the set-aside file.
const TJournalEntry kBurstEntry{{2026, 12, 17, 9, 30, 0, 0, 180}, "COM3", {}, 3, "настроен"};

// Each test gets its own fresh folder and its own server; the outbox and the journal CSV live
// under bench_, so a later TJournalDatabase on the same folder finds what an earlier one left
// waiting.
class JournalDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = FreshTestFolder();
    server_ = std::make_unique<TPgServer>();
    // Kept with its trailing slash because paths are built by plain concatenation, e.g. bench_ +
    // "krt-n56-journal.csv".
    bench_ = dir_.string() + "/";
  }
  // One "Пуск" to new_address against the simulated sensor.
  void Start(uint8_t new_address) {
    // The first test reads these values back from the server: old_address 7 and serial_number
    // 4242.
    sim::SensorConfig config;
    config.address = 7;
    config.serial_number = 4242;
    config.restart_ms = 0;
    sim::SensorSim sensor(config);
    sensor.StartInProcess();
    const auto link = SimLink(sensor);
    const auto none = [](TRow, const std::string&) {};
    std::string failure;
    // Commissioning must succeed whether or not the server can be reached, since the server-down
    // and frozen cases call Start and still expect an empty failure text.
    RunCommissioning(*link, new_address, none, bench_ + "krt-n56-journal.csv",
                     [&](const std::string& text) { failure = text; });
    EXPECT_EQ(failure, "");
  }
  std::unique_ptr<TJournalDatabase> Database(const std::string& conninfo) {
    return std::make_unique<TJournalDatabase>(conninfo, bench_, false);
  }
  // Gives "total/distinct ids", so equal numbers such as "3/3" mean no record was stored twice.
  std::string Count() {
    return server_->Sql("SELECT count(*) || '/' || count(DISTINCT id) FROM krt_journal");
  }

  fs::path dir_;
  std::unique_ptr<TPgServer> server_;
  std::string bench_;
};

TEST_F(JournalDbTest, RecordsArriveWithTheirValuesAndTypes) {
  auto db = Database(server_->Conninfo());
  Start(5);
  // Waits at most 30000 ms for the outbox to empty; finished, no problem and Waiting() of 0
  // together mean the one record left the outbox.
  const TSendReport report = db->Sender().FlushFor(30000);
  EXPECT_TRUE(report.finished);
  EXPECT_FALSE(report.problem) << report.problem.text;
  EXPECT_EQ(db->Waiting(), 0u);
  EXPECT_EQ(server_->Sql("SELECT bench = '" + platform::HostName() + "', os_user = '" +
                         platform::UserName() +
                         "', demo, port, serial_number, version, displacement_mm, temperature_c, "
                         "old_address, address_asked, address_read, result FROM krt_journal"),
            "t|t|f|COM1|4242|1.2|12.5|21|7|5|5|настроен");
  EXPECT_EQ(
      server_->Sql("SELECT pg_typeof(id)::text || ' ' || pg_typeof(recorded_at)::text || ' ' "
                   "|| pg_typeof(serial_number)::text || ' ' || pg_typeof(address_read)::text "
                   "|| ' ' || (abs(extract(epoch FROM now() - recorded_at)) < 600)::text "
                   "FROM krt_journal"),
      "uuid timestamp with time zone bigint smallint true");
  // The schema table must reach version 2 on first use.
  EXPECT_EQ(server_->Sql("SELECT max(version) FROM krt_schema_version"), "2");
}

TEST_F(JournalDbTest, AServerDownKilledOrFrozenLosesNothingAndDoublesNothing) {
  auto db = Database(server_->Conninfo());
  // The server is stopped before any "Пуск", so all three records can only wait in the outbox, and
  // the flush reports kConnect.
  server_->Stop();
  for (uint8_t a = 1; a <= 3; ++a) Start(a);  // each returns with the server gone
  EXPECT_EQ(db->Sender().FlushFor(30000).problem.kind, DbFailure::kConnect);
  EXPECT_EQ(db->Waiting(), 3u);
  // The note shown to the user counts the three waiting records.
  EXPECT_NE(db->WaitingNote().find("Не отправлено в базу данных: 3 (с "), std::string::npos);
  server_->Start();
  EXPECT_EQ(db->Sender().FlushFor(30000).sent, 3u);
  EXPECT_EQ(Count(), "3/3");

  // Frozen: "Пуск" goes on, the record waits for the thaw.
  server_->Freeze();
  // Start expects an empty failure even with the server frozen, so "Пуск" does not block on the
  // database.
  Start(4);
  server_->Thaw();
  db->Sender().FlushFor(30000);
  EXPECT_EQ(db->Waiting(), 0u);
  EXPECT_EQ(Count(), "4/4");

  // Killed in the middle of a burst, then back.
  for (int i = 0; i < 300; ++i) db->Outbox().Append(JournalRecord(kBurstEntry, false));
  db->Sender().Wake();
  server_->Kill();
  server_->Start();
  // The first flush after a kill may report a problem; only the second must come back clean.
  db->Sender().FlushFor(30000);  // may find the old connection broken
  const TSendReport back = db->Sender().FlushFor(30000);
  EXPECT_FALSE(back.problem) << back.problem.text;
  EXPECT_EQ(db->Waiting(), 0u);
  // 4 earlier records plus 300 appended copies of kBurstEntry: each JournalRecord call gets its
  // own id, since the distinct count also reaches 304.
  EXPECT_EQ(Count(), "304/304");

  // Stored and then sent again (a kill before the outbox heard of it): once.
  db.reset();
  // A separate TOutbox on the same bench folder appends the very same record, id included, twice
  // with a flush in between. The count rises by only one (304 to 305), so a record whose id is
  // already stored is not stored again.
  const TOutbox outbox(bench_);
  const TDbRecord again = JournalRecord(kBurstEntry, false);
  outbox.Append(again);
  db = Database(server_->Conninfo());
  db->Sender().FlushFor(30000);
  outbox.Append(again);
  db->Sender().FlushFor(30000);
  EXPECT_EQ(Count(), "305/305");
}

// A record the server refuses for good (a rule the office added, a value
// edited by hand in the outbox) is set aside whole with the server's reason,
// once; the records before and after it arrive in order.
TEST_F(JournalDbTest, ARecordRefusedForGoodIsSetAsideAndTheRestGoOn) {
  auto db = Database(server_->Conninfo());
  Start(5);  // the tables made
  EXPECT_FALSE(db->Sender().FlushFor(30000).problem);
  // A constraint that only address_asked 13 breaks, added after the tables exist.
  server_->Sql("ALTER TABLE krt_journal ADD CONSTRAINT office_rule CHECK (address_asked <> 13)");
  const auto record = [](const char* asked, const char* serial) {
    TDbRecord r = JournalRecord(kBurstEntry, false);
    // values[6] is the asked address and values[1] the serial number. "13" breaks office_rule and
    // "abc" is no number for the bigint column, so of the four records only 12 and 15 arrive, and
    // the report counts 2 sent.
    r.values[6] = asked;
    r.values[1] = serial;
    return r;
  };
  const std::vector<TDbRecord> records = {record("12", "1"), record("13", "2"), record("14", "abc"),
                                          record("15", "4")};
  db->Outbox().Append(records);
  const TSendReport report = db->Sender().FlushFor(30000);
  EXPECT_FALSE(report.problem) << report.problem.text;
  EXPECT_EQ(report.sent, 2u);
  EXPECT_EQ(db->Waiting(), 0u);
  // Ordered by stored_at, the earlier record 5 comes first and 12 precedes 15, showing the order
  // survives the refused records between them.
  EXPECT_EQ(server_->Sql("SELECT string_agg(address_asked::text, ' ' ORDER BY stored_at, "
                         "address_asked) FROM krt_journal"),
            "5 12 15");
  EXPECT_EQ(db->Outbox().SetAsideCount(), 2u);
  const std::string aside = FileText(db->Outbox().RejectedPath());
  // The set-aside file holds the constraint's name, each refused record's table and id, and its
  // raw values such as "abc" and the ",13,,настроен" tail.
  for (const std::string& expected :
       {std::string("office_rule"), "krt_journal," + records[1].id + ",",
        "krt_journal," + records[2].id + ",", std::string(",abc,"), std::string(",13,,настроен")})
    EXPECT_NE(aside.find(expected), std::string::npos) << expected << "\n" << aside;
  EXPECT_NE(db->WaitingNote().find("Отвергнуто базой данных: 2, отложены в " +
                                   db->Outbox().RejectedPath()),
            std::string::npos)
      << db->WaitingNote();
  // Set aside once: a later try finds nothing to send again.
  db->Outbox().Append(record("16", "5"));
  // One more record sends alone: the two set-aside records are not tried again, and the table
  // holds 5, 12, 15 and 16.
  EXPECT_EQ(db->Sender().FlushFor(30000).sent, 1u);
  EXPECT_EQ(db->Outbox().SetAsideCount(), 2u);
  EXPECT_EQ(server_->Sql("SELECT count(*) FROM krt_journal"), "4");
}

TEST_F(JournalDbTest, EachFailureIsToldOnceWithWhatToDo) {
  // A role that can log in but lacks CREATE on the public schema, for the kPrivilege case.
  server_->Sql("CREATE ROLE clerk LOGIN PASSWORD 'clerk'");
  struct Case {
    std::string conninfo;
    DbFailure kind;
    std::string advice;
  } cases[] = {
      {server_->Conninfo("krt", "wrong"), DbFailure::kLogin, "~/.pgpass"},
      {"host=127.0.0.1 port=1 dbname=postgres connect_timeout=2", DbFailure::kConnect,
       "что сервер запущен"},
      {server_->Conninfo("clerk", "clerk"), DbFailure::kPrivilege,
       "GRANT CREATE ON SCHEMA public TO clerk"},
  };
  for (const Case& c : cases) {
    auto db = Database(c.conninfo);
    Start(9);
    const TSendReport first = db->Sender().FlushFor(30000);
    EXPECT_EQ(first.problem.kind, c.kind) << c.conninfo << ": " << first.problem.text;
    EXPECT_NE(first.advice.find(c.advice), std::string::npos) << first.advice;
    // The advice must not carry the server's password.
    EXPECT_EQ(first.advice.find("secret"), std::string::npos);
    // Trying again reports the same kind of failure; it does not fall back to another.
    EXPECT_EQ(db->Sender().FlushFor(30000).problem.kind, c.kind) << "tried again";
    db->Sender().exit_grace_ms = 0;
  }
  // Once the server takes them, everything that waited arrives.
  auto db = Database(server_->Conninfo());
  // Each of the three passes left its record in the shared bench outbox, so a database that
  // accepts them sends exactly three.
  db->Sender().FlushFor(30000);
  EXPECT_EQ(Count(), "3/3");
  // The masked connection string hides the password.
  EXPECT_EQ(MaskedConninfo(server_->Conninfo()).find("secret"), std::string::npos);
}

// The advice speaks the user's language where it is shown; the log keeps its words.
TEST(DbAdviceTest, ShownInTheUsersLanguageAndLoggedAsWritten) {
  const TDbProblem denied{DbFailure::kPrivilege, "permission denied for schema public"};
  // The Restore guard declared just after puts the source language back when the test ends, even
  // if an expectation fails.
  ASSERT_TRUE(platform::SetLanguage("en"));
  struct Restore {
    ~Restore() { platform::SetLanguage(platform::kSourceLanguage); }
  } restore;
  // With the last argument true the text is in the current language, English here, and an empty
  // user becomes "<user>". The call without it keeps the Russian source text and names the user
  // clerk, while the server's own reason stays untranslated in both.
  EXPECT_EQ(DbAdvice(denied, "", "/var/krt/outbox.csv", true),
            "No right to the journal's tables in the database: permission denied for schema "
            "public. GRANT CREATE ON SCHEMA public TO <user> is needed; or let the database's "
            "owner create the tables and GRANT SELECT, INSERT on them. The records wait in "
            "/var/krt/outbox.csv and will be sent when the database accepts them.");
  EXPECT_EQ(DbAdvice(denied, "clerk", "/var/krt/outbox.csv"),
            "Нет права на таблицы журнала в базе данных: permission denied for schema public. "
            "Нужно GRANT CREATE ON SCHEMA public TO clerk; или пусть владелец базы создаст "
            "таблицы и даст GRANT SELECT, INSERT на них. Записи ждут в /var/krt/outbox.csv и "
            "уйдут, когда база их примет.");
}

}  // namespace
