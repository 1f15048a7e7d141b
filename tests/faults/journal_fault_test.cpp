// The journal and the simulator as a hostile world meets them, in process: a
// disk that fills up mid-record or mid-workbook, a writer killed mid-record, creators racing
// for a new file, cells that a spreadsheet would run, and a line polled for
// days (the demo's sensor).

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/store/csv.h"
#include "app/store/journal.h"
#include "app/store/journal_xlsx.h"
#include "app/text/readings.h"
#include "platform/os_error.h"
#include "platform/shared_file.h"
#include "platform/small_file.h"
#include "sim/bus.h"
#include "tests/support/failure_of.h"
#include "tests/support/file_text.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kHeader = {"a", "b"};
const std::string kHead =
    "\xEF\xBB\xBF"
    "a,b\r\n";

class JournalFaults : public TestFolder {
 protected:
  void SetUp() override {
    TestFolder::SetUp();
    path_ = (dir_ / "krt-n56-journal.csv").string();
  }
  bool Append(const std::string& record) {
    error_.clear();
    return AppendCsv(path_, kHeader, record, error_);
  }

  std::string path_;
  std::string error_;
};

// The file may grow only so far while it lives; writes past it fail (EFBIG).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*old_handler_)(int) = nullptr;
};

TEST_F(JournalFaults, ARecordThatLandsInPartIsTakenBackAndTheNextStandsAlone) {
  ASSERT_TRUE(Append("1,one\r\n")) << error_;
  {
    const FileSizeLimit full(fs::file_size(path_) + 3);  // room for "2,t" only
    EXPECT_FALSE(Append("2,two\r\n"));
  }
  EXPECT_EQ(error_, path_ + ": " + platform::ErrorText(EFBIG));
  EXPECT_EQ(FileText(path_), kHead + "1,one\r\n");
  ASSERT_TRUE(Append("3,three\r\n")) << error_;
  EXPECT_EQ(FileText(path_), kHead + "1,one\r\n3,three\r\n");
}

// The disk fills up while the workbook is written: the failure is said in
// the program's words only (libxlsxwriter's own "[ERROR]" lines never reach
// stderr), and the workbook that was there stays, with nothing beside it.
TEST_F(JournalFaults, AWorkbookThatDoesNotFitLeavesTheOldOneAndOurWordsOnly) {
  std::string journal = kHead;
  for (int i = 0; i < 2000; ++i) journal += std::to_string(i) + ",COM" + std::to_string(i) + "\r\n";
  WriteText(path_, journal);
  const std::string xlsx = (dir_ / "j.xlsx").string();
  WriteText(xlsx, "old");
  StderrCapture capture(dir_ / "stderr.txt");
  std::string failure;
  {
    const FileSizeLimit full(4096);
    failure = FailureOf([&] { WriteJournalXlsx(path_, xlsx); });
  }
  EXPECT_EQ(capture.Stop(), "");
  EXPECT_EQ(failure, "Журнал наладки не сохранён: " + xlsx + ": " + platform::ErrorText(EFBIG));
  EXPECT_EQ(FileText(xlsx), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3);
}

TEST_F(JournalFaults, AFragmentLeftByAKilledWriterIsCutBackBeforeTheNextRecord) {
  const struct {
    const char* name;
    std::string fragment;
  } cases[] = {
      {"mid-field", "2,tw"},
      {"a line break inside quotes", "2,\"two\r\nlines"},
      {"mid-header", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(path_);
    const std::string before = c.fragment.empty() ? "" : kHead + "1,one\r\n";
    WriteText(path_, c.fragment.empty() ? kHead.substr(0, 5) : before + c.fragment);
    ASSERT_TRUE(Append("3,three\r\n")) << error_;
    EXPECT_EQ(FileText(path_), (c.fragment.empty() ? kHead : before) + "3,three\r\n");
  }
}

TEST_F(JournalFaults, CreatorsRacingForANewJournalWriteOneHeader) {
  constexpr int kWriters = 3, kRecords = 20, kRounds = 20;
  for (int round = 0; round < kRounds; ++round) {
    fs::remove(path_);
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
      writers.emplace_back([&, w] {
        // Each its own opening, as separate processes have.
        for (int i = 0; i < kRecords; ++i) {
          std::string error;
          EXPECT_TRUE(AppendCsv(path_, kHeader, std::to_string(w) + ",x\r\n", error)) << error;
        }
      });
    for (std::thread& t : writers) t.join();
    const std::string text = FileText(path_);
    ASSERT_TRUE(text.starts_with(kHead));
    EXPECT_EQ(text.find("a,b", 4), std::string::npos) << "round " << round;
    EXPECT_EQ(text.size(), kHead.size() + size_t{kWriters} * kRecords * 5);
  }
}

TEST_F(JournalFaults, TextThatASpreadsheetWouldRunStaysText) {
  TJournalEntry e;
  e.time = {2026, 12, 17, 9, 5, 3, 0};
  e.new_address = 5;
  e.readings.l = -1.5;
  e.readings.t = -20.0;
  e.readings.read_rows = 0x03;  // L and T
  const struct {
    std::string port, result, port_cell, result_cell;
  } cases[] = {
      {"=2+3", "@SUM(A1)", "'=2+3", "'@SUM(A1)"},
      {"+7", "-1", "'+7", "'-1"},
      {"\tCOM1", "\rx", "'\tCOM1", "\"'\rx\""},
      {"COM3", "настроен", "COM3", "настроен"},
  };
  for (const auto& c : cases) {
    e.port = c.port;
    e.result = c.result;
    const std::string record = CsvRecord(JournalFields(e));
    SCOPED_TRACE(record);
    EXPECT_TRUE(record.starts_with("2026-12-17 09:05:03," + c.port_cell + ",,,-1.500,-20.0,"))
        << "the journal's own negative numbers stay numbers";
    EXPECT_TRUE(record.ends_with("," + c.result_cell + "\r\n"));
  }
}

// Files of the program in a folder another user may write, where a link
// planted under their names would lead to a file of this user.
TEST_F(JournalFaults, LinksPlantedInAFolderOthersWriteLeadNowhere) {
  const fs::path victim = dir_ / "victim";
  WriteText(victim, "mine\n");
  fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write);
  const fs::path shared = dir_ / "shared";
  fs::create_directory(shared);
  for (const bool open_to_others : {false, true}) {
    SCOPED_TRACE(open_to_others ? "open to others" : "the user's own");
    fs::permissions(shared,
                    open_to_others ? fs::perms::all | fs::perms::sticky_bit : fs::perms::owner_all);
    for (const char* name : {"log", "settings.ini", "archive.zip"}) {
      fs::remove(shared / name);
      fs::create_symlink(victim, shared / name);
    }
    platform::OpenRefusal refusal = platform::OpenRefusal::kNone;
    const platform::FileHandle log =
        platform::OpenRegularForAppend((shared / "log").string(), refusal);
    EXPECT_EQ(log.Valid(), !open_to_others);
    EXPECT_EQ(refusal, open_to_others ? platform::OpenRefusal::kLinkInOpenFolder
                                      : platform::OpenRefusal::kNone);
    // An archive is always a new file of its own.
    EXPECT_FALSE(
        platform::CreateNewFileLike((shared / "archive.zip").string(), victim.string()).Valid());
    ASSERT_TRUE(platform::ReplaceSmallFile((shared / "settings.ini").string(), "[Setup]\n"));
    EXPECT_EQ(fs::is_symlink(shared / "settings.ini"), !open_to_others);
    EXPECT_EQ(FileText(victim), open_to_others ? "mine\n" : "[Setup]\n");
    WriteText(victim, "mine\n");
  }
}

TEST(SimulatorMemory, ALineLeftPollingStaysTheSizeItWas) {
  sim::Bus bus;
  sim::SensorConfig config;
  config.address = 5;
  bus.Plug(config);
  sim::Frame read_l = {5, 3, 0, 0, 0, 2};  // as the monitor polls
  sim::AppendCrc(read_l);
  const auto poll = [&](size_t count) {
    for (size_t i = 0; i < count; ++i) ASSERT_TRUE(bus.Hear(read_l, sim::Clock::now()));
  };
  poll(2 * sim::kHeardFrames);  // warm-up: the history is full
  const size_t warm = mallinfo2().uordblks;
  poll(40000);
  const size_t after = mallinfo2().uordblks;
  // Every frame kept would be 40,000 allocations of some 40 bytes.
  EXPECT_LT(after, warm + 64 * 1024) << warm << " -> " << after;
  EXPECT_EQ(bus.First()->requests.size(), sim::kHeardFrames);
}

}  // namespace
