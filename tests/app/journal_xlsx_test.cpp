// The journal as a workbook: read back by openpyxl, a reader of its own, in a
// folder whose name the ANSI code page may lack, and the failures that leave
// what was there.

#include "app/store/journal_xlsx.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/store/journal.h"
#include "platform/exe_path.h"
#include "platform/file.h"
#include "tests/support/failure_of.h"
#include "tests/support/file_text.h"

#ifndef _WIN32
#include "tests/support/child_process.h"
#endif
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

class JournalXlsxTest : public TestFolder {
 protected:
  void SetUp() override {
    TestFolder::SetUp();
    dir = dir_;
    csv = (dir / "krt-n56-journal.csv").string();
    xlsx = (dir / kJournalXlsxName).string();
  }

  void Add(const std::string& port, const TReadings& readings, const std::string& result) {
    TJournalEntry e;
    e.time = {2026, 12, 17, 9, 5, 3, 42};
    e.port = port;
    e.readings = readings;
    e.new_address = 5;
    e.result = result;
    ASSERT_EQ(WriteJournal(csv, e), "");
  }

  fs::path dir;
  std::string csv;
  std::string xlsx;
};

#ifndef _WIN32
TEST_F(JournalXlsxTest, ASpreadsheetReadsNumbersDatesAndTheHeaderAsSuch) {
  Add("COM3", {12.5, 21.0, 0x0105, 123456, 7, 5, 0x3F, std::nullopt}, "ok");
  TReadings partly;
  partly.l = -3.25;
  partly.t = -20.5;
  partly.read_rows = 0x03;
  Add("=2+3", partly, "Ошибка, \"данных\"");
  WriteJournalXlsx(csv, xlsx);
  const ChildResult r = RunChild({"/usr/bin/python3", KRT_TESTS_DIR "/app/read_xlsx.py", xlsx});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Types and formats cell by cell; the port CsvText guarded is a string, no
  // formula, and without its apostrophe. A column is as wide as its longest text.
  EXPECT_EQ(r.out,
            "sheet Журнал наладки\n"
            "freeze A2\n"
            "filter A1:J3\n"
            "width A 21\nwidth B 6\nwidth C 8\nwidth D 5\nwidth E 8\n"
            "width F 7\nwidth G 14\nwidth H 16\nwidth I 13\nwidth J 18\n"
            "A1 s str Дата и время General\n"
            "B1 s str Порт General\n"
            "C1 s str SN General\n"
            "D1 s str Ver General\n"
            "E1 s str L, мм General\n"
            "F1 s str T, °C General\n"
            "G1 s str Адрес старый General\n"
            "H1 s str Адрес заданный General\n"
            "I1 s str Адрес новый General\n"
            "J1 s str Результат General\n"
            "A2 d datetime 2026-12-17 09:05:03 yyyy-mm-dd hh:mm:ss\n"
            "B2 s str COM3 General\n"
            "C2 n int 123456 0\n"
            "D2 s str 1.5 General\n"
            "E2 n float 12.5 0.000\n"
            "F2 n int 21 0.0\n"
            "G2 n int 7 0\n"
            "H2 n int 5 0\n"
            "I2 n int 5 0\n"
            "J2 s str ok General\n"
            "A3 d datetime 2026-12-17 09:05:03 yyyy-mm-dd hh:mm:ss\n"
            "B3 s str =2+3 General\n"
            "E3 n float -3.25 0.000\n"
            "F3 n float -20.5 0.0\n"
            "H3 n int 5 0\n"
            "J3 s str Ошибка, \"данных\" General\n");
}
#endif

TEST_F(JournalXlsxTest, AFolderWithCyrillicInItsName) {
  Add("COM3", {}, "ok");
  const fs::path folder = dir / fs::path(u8"наладка");
  fs::create_directory(folder);
  const std::u8string name = (folder / kJournalXlsxName).u8string();
  const std::string path(name.begin(), name.end());
  WriteJournalXlsx(csv, path);
  std::string workbook;
  ASSERT_TRUE(platform::ReadWholeFile(path, workbook));
  EXPECT_TRUE(workbook.starts_with("PK"));  // a zip, as every workbook
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(JournalXlsxTest, AFailureSaysWhichFileAndLeavesWhatWasThere) {
  const std::string missing_folder = (dir / "no-such-folder" / "j.xlsx").string();
  EXPECT_EQ(FailureOf([&] { WriteJournalXlsx(csv, xlsx); }),
            "Журнал наладки не прочитан: " + csv + ": журнала ещё нет: его начинает первый «Пуск»");
  Add("COM3", {}, "ok");
  EXPECT_TRUE(FailureOf([&] {
                WriteJournalXlsx(csv, missing_folder);
              }).starts_with("Журнал наладки не сохранён: " + missing_folder + ": "));
  // A folder under the name stays a folder, and no part of the workbook is left.
  fs::create_directory(xlsx);
  EXPECT_TRUE(FailureOf([&] {
                WriteJournalXlsx(csv, xlsx);
              }).starts_with("Журнал наладки не сохранён: " + xlsx + ": "));
  EXPECT_TRUE(fs::is_directory(xlsx));
  EXPECT_FALSE(fs::exists(xlsx + ".part"));
  // A record cut in its quotes is reported, never half read.
  fs::remove(xlsx);
  { std::ofstream(csv, std::ios::app | std::ios::binary) << "2026-12-17 09:05:03,\"COM"; }
  EXPECT_EQ(FailureOf([&] { WriteJournalXlsx(csv, xlsx); }),
            "Журнал наладки не прочитан: " + csv + ": строка 3: кавычки не закрыты");
  EXPECT_FALSE(fs::exists(xlsx));
}

}  // namespace
