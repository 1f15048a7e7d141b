// The journal as a workbook: read back by openpyxl, a reader of its own, in a
// folder whose name the ANSI code page may lack; journals no hand should make
// still give a workbook that opens; the page as printed; and the places a
// workbook (the journal's, an inventory's) or a CSV must not be written to,
// left as they were.

#include "app/store/journal_xlsx.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/store/csv.h"
#include "app/store/inventory_xlsx.h"
#include "app/store/journal.h"
#include "platform/catalogue.h"
#include "platform/exe_path.h"
#include "platform/file.h"
#include "tests/support/failure_of.h"
#include "tests/support/file_text.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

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
std::string ReadBack(const std::string& xlsx, const char* option = nullptr) {
  std::vector<std::string> args = {"/usr/bin/python3", KRT_TESTS_DIR "/app/read_xlsx.py", xlsx};
  if (option) args.push_back(option);
  const ChildResult r = RunChild(args);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.out;
}
#endif

#ifndef _WIN32
TEST_F(JournalXlsxTest, ASpreadsheetReadsNumbersDatesAndTheHeaderAsSuch) {
  Add("COM3", {12.5, 21.0, 0x0105, 123456, 7, 5, 0x3F, std::nullopt}, "ok");
  TReadings partly;
  partly.l = -3.25;
  partly.t = -20.5;
  partly.read_rows = 0x03;
  Add("=2+3", partly, "Ошибка, \"данных\"");
  EXPECT_TRUE(WriteJournalXlsx(csv, xlsx).empty());
  // Types and formats cell by cell; the port CsvText guarded is a string, no
  // formula, and without its apostrophe. A column is as wide as its longest text.
  EXPECT_EQ(ReadBack(xlsx),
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

#ifndef _WIN32
// The language of the run for one test; Russian again after it.
class ScopedLanguage {
 public:
  explicit ScopedLanguage(const char* code) { EXPECT_TRUE(platform::SetLanguage(code)); }
  ~ScopedLanguage() { platform::SetLanguage(platform::kSourceLanguage); }
};

// Lines of what read_xlsx.py printed that begin with one of starts.
std::string LinesStarting(const std::string& text, const std::vector<std::string>& starts) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    for (const std::string& start : starts)
      if (line.starts_with(start)) out += line + "\n";
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return out;
}

// An English user reads the workbooks in English: headers, sheets and result
// words; the journal's file, which scripts read, stays as it was.
TEST_F(JournalXlsxTest, InEnglishTheWorkbooksSpeakEnglishAndTheCsvStaysRussian) {
  const ScopedLanguage english("en");
  Add("COM3", {12.5, 21.0, 0x0105, 123456, 7, 5, 0x3F, std::nullopt}, kJournalOk);
  Add("COM3", {}, std::string(kJournalMismatch) + "9");
  Add("COM3", {}, "Таймаут чтения");  // a failure's text, as the catalogue has it
  Add("COM3", {}, "Ошибка записи: Нет места на устройстве");  // the system's words: as they are
  ASSERT_TRUE(WriteJournalXlsx(csv, xlsx).empty());
  EXPECT_EQ(LinesStarting(ReadBack(xlsx), {"sheet", "A1", "B1", "E1", "G1", "H1", "J"}),
            "sheet Setup journal\n"
            "A1 s str Date and time General\n"
            "B1 s str Port General\n"
            "E1 s str L, mm General\n"
            "G1 s str Old address General\n"
            "H1 s str Address asked General\n"
            "J1 s str Result General\n"
            "J2 s str configured General\n"
            "J3 s str address mismatch: read back 9 General\n"
            "J4 s str Read timeout General\n"
            "J5 s str Ошибка записи: Нет места на устройстве General\n");
  // A workbook not saved: the user reads why in English, the log in Russian.
  const std::string folder = (dir / "no-such-folder" / "j.xlsx").string();
  const std::optional<Exception> failure = RaisedBy([&] { WriteJournalXlsx(csv, folder); });
  ASSERT_TRUE(failure);
  EXPECT_TRUE(failure->Text().starts_with("Setup journal not saved: " + folder + ": "));
  EXPECT_TRUE(failure->Message().starts_with("Журнал наладки не сохранён: " + folder + ": "));
  const std::string text = FileText(csv);
  EXPECT_NE(text.find("Дата и время,Порт,SN,Ver,\"L, мм\",\"T, °C\",Адрес старый,Адрес "
                      "заданный,Адрес новый,Результат\r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(",настроен\r\n"), std::string::npos) << text;

  TInventoryRow found;
  found.line = "COM3";
  found.address = 5;
  TInventoryRow collision = found;
  collision.result = TInventoryResult::kCollision;
  collision.message =
      "ответы нескольких датчиков наложились: похоже, этот адрес у нескольких датчиков";
  const std::string inventory = (dir / "inventory.xlsx").string();
  ASSERT_TRUE(WriteInventoryXlsx(inventory, {found, collision}, {}).empty());
  EXPECT_EQ(LinesStarting(ReadBack(inventory), {"sheet", "A1", "E1", "G"}),
            "sheet Inventory\n"
            "A1 s str Line General\n"
            "E1 s str L, mm General\n"
            "G1 s str Result General\n"
            "G2 s str found General\n"
            "G3 s str the replies of several sensors overlapped: this address seems to belong to "
            "several sensors General\n");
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

#ifndef _WIN32
// On paper: landscape, one page wide, the header on every page, grid lines;
// numbers and dates to the right, texts to the left, each a character in, so
// SN and Ver never run together.
TEST_F(JournalXlsxTest, ThePagePrintsWithNeighboursApart) {
  Add("COM3", {12.5, 21.0, 0x0105, 123456, 7, 5, 0x3F, std::nullopt}, "ok");
  WriteJournalXlsx(csv, xlsx);
  const std::string layout = ReadBack(xlsx, "--layout");
  EXPECT_NE(layout.find("orientation landscape paper 9\n"
                        "fit True 1 0\n"
                        "titles $1:$1\n"
                        "grid lines True\n"),
            std::string::npos)
      << layout;
  std::string aligned;
  for (const char* row : {"1", "2"})
    for (const char column : std::string("ABCDEFGHIJ"))
      aligned +=
          column + std::string(row) +
          (std::string("BDJ").find(column) != std::string::npos ? " left 1.0\n" : " right 1.0\n");
  EXPECT_TRUE(layout.ends_with(aligned)) << layout;
}

// Journals no hand should make, one record per case (the lines ending in
// CR LF, LF or CR alone), convert to a workbook that opens, each cell
// valid; what had to change is said once per kind, naming its first cell.
TEST_F(JournalXlsxTest, OddJournalsGiveAWorkbookThatOpens) {
  struct Case {
    std::string what;
    std::vector<std::string> fields;  // from column A
    std::string end;                  // of the record
    std::string cells;                // openpyxl's lines for its row (N)
  };
  const std::string kDate = "2026-12-17 09:05:03";
  const Case cases[] = {
      {"a port name in CP1251",
       {kDate, "\xCF\xEE\xF0\xF2 1"},
       "\r\n",
       "BN s str \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD 1 General\n"},
      {"NUL and other control characters dropped, the text kept",
       {kDate, std::string("CO\0M\x01\x1F", 6) + "3\tx"},
       "\n",
       "BN s str COM3\tx General\n"},
      {"not a number",
       {kDate, "", "", "", "nan", "inf"},
       "\n",
       "EN s str nan General\nFN s str inf General\n"},
      {"a date that does not exist",
       {"2026-02-31 10:00:00", "COM3"},
       "\r",
       "AN s str 2026-02-31 10:00:00 General\nBN s str COM3 General\n"},
      {"a leap day",
       {"2028-02-29 10:00:00"},
       "\r",
       "AN d datetime 2028-02-29 10:00:00 yyyy-mm-dd hh:mm:ss\n"},
      {"a fraction where whole numbers go",
       {"", "", "1.5", "", "1e400"},
       "\r\n",
       "CN s str 1.5 General\nEN s str 1e400 General\n"},
      {"more than a cell holds",
       {"", "", "", "", "", "", "", "", "", std::string(40000, 'x')},
       "\r\n",
       "JN s str <32767 ending \xE2\x80\xA6> General\n"},
  };
  std::string journal = "\xEF\xBB\xBF" + CsvRecord(JournalHeader());
  std::string expected;
  size_t row = 2;
  for (const Case& c : cases) {
    const std::string record = CsvRecord(c.fields);
    journal += record.substr(0, record.size() - 2) + c.end;
    std::string cells = c.cells;
    for (size_t at = 0; (at = cells.find("N ", at)) != std::string::npos; at = cells.find('\n', at))
      if (at == 1 || cells[at - 2] == '\n') cells.replace(at, 1, std::to_string(row));
    expected += cells;
    ++row;
  }
  WriteText(csv, journal);
  EXPECT_EQ(
      WriteJournalXlsx(csv, xlsx),
      (std::vector<std::string>{
          "байты не в кодировке UTF-8 заменены знаком «\xEF\xBF\xBD» (первая такая ячейка B2)",
          "текст длиннее 32767 знаков обрезан и кончается на «…» (первая такая ячейка J8)"}));
  const std::string out = ReadBack(xlsx);
  const std::string cells = out.substr(out.find("A2 "));
  std::string found;  // the lines of the cases' cells, in order
  for (size_t at = 0; at < cells.size();) {
    const size_t end = cells.find('\n', at) + 1;
    const std::string line = cells.substr(at, end - at);
    if (expected.find(line) != std::string::npos) found += line;
    at = end;
  }
  EXPECT_EQ(found, expected) << out;
}

// Past a sheet's last row or column the workbook is refused, never wrapped
// or cut short, and nothing is left behind.
TEST_F(JournalXlsxTest, AJournalBeyondASheetIsRefused) {
  struct Case {
    const char* what;
    std::string journal;
    std::string reason;
  };
  const Case cases[] = {
      {"rows", "a\n" + std::string(1048576, '\n'), "строк больше, чем вмещает лист (1048576)"},
      {"columns", "a\n" + std::string(16384, ',') + "\n",
       "строка 2: столбцов больше, чем вмещает лист (16384)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteText(csv, c.journal);
    EXPECT_EQ(FailureOf([&] { WriteJournalXlsx(csv, xlsx); }),
              "Журнал наладки не сохранён: " + xlsx + ": " + c.reason);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  }
}

// What the user names as the file to write: only a regular file or a new
// name is written. A FIFO, a device, or a link planted in a folder others
// may write is refused and stays as it was; a link where only the user
// writes is followed. A FIFO or a link someone put where the file is made
// first holds nothing up and gets nothing.
TEST_F(JournalXlsxTest, OnlyARegularFileOrANewNameIsWritten) {
  Add("COM3", {}, "ok");
  const fs::path open_folder = dir / "open";
  fs::create_directory(open_folder);
  fs::permissions(open_folder, fs::perms::all);  // as /tmp without its sticky bit
  const fs::path owned = dir / "owned.txt";
  WriteText(owned, "mine");
  const auto fifo = [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); };
  struct Case {
    const char* what;
    fs::path path;
    std::function<void()> plant;
    std::string refusal;  // empty: written
  };
  const Case cases[] = {
      {"a FIFO", dir / "fifo.xlsx", [&] { fifo(dir / "fifo.xlsx"); }, "Не является обычным файлом"},
      {"a device", "/dev/null", [] {}, "Не является обычным файлом"},
      {"a link in a folder others write", open_folder / "j.xlsx",
       [&] { fs::create_symlink(owned, open_folder / "j.xlsx"); },
       "Символическая ссылка в папке, открытой для записи другим пользователям"},
      {"a FIFO where the file is made first", dir / "a.xlsx", [&] { fifo(dir / "a.xlsx.part"); },
       ""},
      {"a link where the file is made first", open_folder / "b.xlsx",
       [&] { fs::create_symlink(owned, open_folder / "b.xlsx.part"); }, ""},
  };
  const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> writers = {
      {"workbook", [&](const std::string& path) { WriteJournalXlsx(csv, path); }},
      {"inventory", [](const std::string& path) { WriteInventoryXlsx(path, {}, {}); }},
      {"CSV",
       [](const std::string& path) {
         std::string error;
         if (!WriteCsv(path, {"a"}, "1\r\n", error)) throw Exception(error);
       }},
  };
  for (const auto& [writer, write] : writers) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(writer) + ": " + c.what);
      c.plant();
      const std::string path = c.path.string();
      struct stat before {};
      lstat(path.c_str(), &before);
      const std::string failure = FailureOf([&] { write(path); });
      if (c.refusal.empty()) {
        EXPECT_EQ(failure, kNoFailure);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
        fs::remove(path);
      } else {
        EXPECT_TRUE(failure.ends_with(path + ": " + c.refusal)) << failure;
        struct stat after {};
        ASSERT_EQ(lstat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
      }
      if (path != "/dev/null") fs::remove(path);
      EXPECT_FALSE(fs::exists(fs::symlink_status(path + ".part")) && !fs::is_fifo(path + ".part") &&
                   !fs::is_symlink(path + ".part"));
      fs::remove(path + ".part");
      EXPECT_EQ(FileText(owned), "mine");
    }
  }
  // Only the test's own files are left: nothing made beside them stayed.
  EXPECT_EQ(std::distance(fs::directory_iterator(open_folder), fs::directory_iterator()), 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);

  // Where only the user writes, a link stays a link and its target gets the workbook.
  fs::create_symlink(owned, dir / "link.xlsx");
  WriteJournalXlsx(csv, (dir / "link.xlsx").string());
  EXPECT_TRUE(fs::is_symlink(dir / "link.xlsx"));
  EXPECT_TRUE(FileText(owned).starts_with("PK"));
}
#endif

}  // namespace
