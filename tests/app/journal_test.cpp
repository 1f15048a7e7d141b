// The commissioning journal: its records and quoting, and "Пуск" writing them.

#include "app/store/journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/ops/commissioning.h"
#include "app/store/csv.h"
#include "device/modbus.h"
#include "platform/exe_path.h"
#include "sim/sensor_sim.h"
#include "sim_link.h"
#include "tests/support/failure_of.h"
#include "tests/support/file_text.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

// The file begins with a byte order mark, and its header is written as a CsvRecord would write it,
// with the fields that contain commas quoted.
const char kHeader[] =
    "\xEF\xBB\xBF"
    "Дата и время,Порт,SN,Ver,\"L, мм\",\"T, °C\",Адрес старый,Адрес заданный,Адрес новый,"
    "Результат\r\n";

// CsvRecord quotes a field only if it holds a comma, quote or line break, and doubles any quotes
// inside it. Every record ends in CR LF, so an empty field list gives a bare CR LF.
TEST(CsvTest, QuotesOnlyWhatNeedsIt) {
  struct Case {
    std::vector<std::string> fields;
    const char* record;
  } cases[] = {
      {{"a", "12.500", ""}, "a,12.500,\r\n"},
      {{"Ошибка, \"CRC\""}, "\"Ошибка, \"\"CRC\"\"\"\r\n"},
      {{"two\r\nlines", "x\ny"}, "\"two\r\nlines\",\"x\ny\"\r\n"},
      {{"\"", ","}, "\"\"\"\",\",\"\r\n"},
      {{}, "\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(CsvRecord(c.fields), c.record);
}

TEST(CsvTest, ReadsBackWhatItWrites) {
  const std::vector<std::vector<std::string>> records = {
      {"Дата и время", "L, мм", ""},
      {"Ошибка, \"CRC\"", "two\r\nlines", "'=2+3"},
      {"", "", ""},
  };
  // The byte order mark comes first, as in a journal file; ParseCsv must skip it for the first
  // field to compare equal.
  std::string csv = "\xEF\xBB\xBF";
  for (const auto& r : records) csv += CsvRecord(r);
  std::vector<std::vector<std::string>> read;
  size_t bad_line = 0;
  ASSERT_TRUE(ParseCsv(csv, read, bad_line));
  EXPECT_EQ(read, records);
  // A hand-made file: LF alone, and no line break after the last record.
  ASSERT_TRUE(ParseCsv("a,b\nc,\"d\"", read, bad_line));
  EXPECT_EQ(read, (std::vector<std::vector<std::string>>{{"a", "b"}, {"c", "d"}}));
  // A quote left open is no record: the line where its field began.
  EXPECT_FALSE(ParseCsv("a,b\r\n\"x\r\ny,z\r\n", read, bad_line));
  EXPECT_EQ(bad_line, 2u);
  EXPECT_EQ(read, (std::vector<std::vector<std::string>>{{"a", "b"}}));
}

class JournalTest : public TestFolder {
 protected:
  void SetUp() override {
    TestFolder::SetUp();
    path = (dir_ / "krt-n56-journal.csv").string();
  }

  // Entry sets the time, port, new address and result but leaves the readings at their defaults;
  // only the first six time fields show in a record.
  static TJournalEntry Entry(const std::string& result) {
    TJournalEntry e;
    e.time = {2026, 12, 17, 9, 5, 3, 42};
    e.port = "COM3";
    e.new_address = 5;
    e.result = result;
    return e;
  }

  std::string path;
};

TEST_F(JournalTest, RecordsWhatWasReadAndItsResult) {
  TJournalEntry ok = Entry(kJournalOk);
  ok.readings = {12.5, 21.0, 0x0A05, -2, 7, 5, 0x3F, 5};
  TJournalEntry partly = Entry("Ошибка, \"данных\"");
  partly.readings.l = 3.0;
  partly.readings.t = 20.5;
  // The remaining readings are left unread, so their columns stay empty in the record.
  partly.readings.read_rows = 0x03;  // L and T, then the failure
  ASSERT_EQ(WriteJournal(path, ok), "");
  ASSERT_EQ(WriteJournal(path, partly), "");
  ASSERT_EQ(WriteJournal(path, Entry(kJournalNoAnswer)), "");
  // The header is written once, on the first write. Unread readings leave empty fields, and the
  // result containing a comma and quotes is CSV-quoted.
  EXPECT_EQ(FileText(path),
            std::string(kHeader) +
                "2026-12-17 09:05:03,COM3,-2,10.5,12.500,21.0,7,5,5,настроен\r\n"
                "2026-12-17 09:05:03,COM3,,,3.000,20.5,,5,,\"Ошибка, \"\"данных\"\"\"\r\n"
                "2026-12-17 09:05:03,COM3,,,,,,5,,нет ответа по новому адресу\r\n");
}

TEST_F(JournalTest, AJournalThatCannotBeWrittenIsReportedOnly) {
  LogCapture log("journal");
  // A path under a folder that does not exist, beside the executable.
  const std::string bad = platform::ExecutableDir() + "no-such-folder/krt-n56-journal.csv";
  const std::string failure = WriteJournal(bad, Entry(kJournalOk));
  // The failure text is the prefix and the path, followed by the system's reason, which is not
  // checked.
  EXPECT_TRUE(failure.starts_with("Журнал наладки не записан: " + bad + ": ")) << failure;
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 1u);
  // The same text is logged exactly once, at error level.
  EXPECT_EQ(lines[0], "[E] " + failure);
}

// JournalPath lies in the log file's folder, under a fixed name.
TEST_F(JournalTest, LivesBesideTheLog) {
  EXPECT_EQ(fs::path(JournalPath()).parent_path(), fs::path(Log->GetFileName()).parent_path());
  EXPECT_EQ(fs::path(JournalPath()).filename(), "krt-n56-journal.csv");
}

// "Пуск" with its record, against the simulated sensor in process.
class CommissioningTest : public JournalTest {
 protected:
  // The sensor starts at address 7 with serial 4242; a restart time of zero lets it answer again
  // straight away.
  void SetUp() override {
    JournalTest::SetUp();
    sim::SensorConfig config;
    config.address = 7;
    config.serial_number = 4242;
    config.restart_ms = 0;
    sensor = std::make_unique<sim::SensorSim>(config);
    sensor->StartInProcess();
    link = SimLink(*sensor, "COM2");
  }

  // The fields of the journal's records after its header.
  std::vector<std::vector<std::string>> Records() const {
    // Records skips the header line and splits each line at commas without undoing quotes, so
    // records with quoted fields would not compare correctly.
    std::vector<std::vector<std::string>> out;
    std::istringstream in(FileText(path));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::vector<std::string> fields;
      std::istringstream f(line.substr(0, line.size() - 1));  // without the CR
      for (std::string field; std::getline(f, field, ',');) fields.push_back(field);
      out.push_back(fields);
    }
    return out;
  }

  std::unique_ptr<sim::SensorSim> sensor;
  std::unique_ptr<TModbus> link;
};

// Three runs leave three records: a configured sensor, a read timeout recorded with only what was
// read, and a run that ends without failure but with no answer at the new address.
TEST_F(CommissioningTest, EveryStartLeavesOneRecord) {
  const auto none = [](TRow, const std::string&) {};
  const auto unexpected = [](const std::string& text) { ADD_FAILURE() << text; };
  // Answered at the new address.
  EXPECT_EQ(FailureOf([&] { RunCommissioning(*link, 5, none, path, unexpected); }), kNoFailure);
  // Silent after the displacement.
  EXPECT_EQ(FailureOf([&] {
              RunCommissioning(
                  *link, 6,
                  [&](TRow row, const std::string&) {
                    // Once the L row is reported, the sensor ignores one request, so the next read
                    // times out and the record keeps only L.
                    if (row == kRowL) sensor->IgnoreNext(1);
                  },
                  path, unexpected);
            }),
            "Таймаут чтения");
  // Never back from its restart.
  sensor->SetRestartMs(600000);
  // With a restart that takes 600000 ms, the run raises nothing and records the old address 5 but
  // no new one.
  EXPECT_EQ(FailureOf([&] { RunCommissioning(*link, 6, none, path, unexpected); }), kNoFailure);
  const auto records = Records();
  ASSERT_EQ(records.size(), 3u);
  auto tail = [](std::vector<std::string> fields) {
    fields.erase(fields.begin());  // the time
    return fields;
  };
  using F = std::vector<std::string>;
  EXPECT_EQ(tail(records[0]),
            (F{"COM2", "4242", "1.2", "12.500", "21.0", "7", "5", "5", "настроен"}));
  EXPECT_EQ(tail(records[1]), (F{"COM2", "", "", "12.500", "", "", "6", "", "Таймаут чтения"}));
  EXPECT_EQ(tail(records[2]), (F{"COM2", "4242", "1.2", "12.500", "21.0", "5", "6", "",
                                 "нет ответа по новому адресу"}));
}

// The journal path is a folder, so every WriteJournal fails. RunCommissioning hands each failure
// to note once per run rather than raising it, and the second run still raises its own timeout.
TEST_F(CommissioningTest, AJournalThatFailsIsHandedToTheCallerOnce) {
  fs::create_directory(path);  // no file can be written there
  std::vector<std::string> failures;
  const auto note = [&](const std::string& text) { failures.push_back(text); };
  const auto none = [](TRow, const std::string&) {};
  EXPECT_EQ(FailureOf([&] { RunCommissioning(*link, 5, none, path, note); }), kNoFailure);
  // With a hundred requests ignored, the second run fails with "Таймаут чтения".
  sensor->IgnoreNext(100);
  EXPECT_EQ(FailureOf([&] { RunCommissioning(*link, 6, none, path, note); }), "Таймаут чтения");
  fs::remove(path);
  ASSERT_EQ(failures.size(), 2u) << "one for the sensor configured, one for the failed start";
  // The first failure names the path, followed by the system's reason that a folder is not a
  // regular file.
  EXPECT_EQ(failures[0], "Журнал наладки не записан: " + path + ": Не является обычным файлом");
}

}  // namespace
