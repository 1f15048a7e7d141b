// krt-n56-cli.exe as scripts run it on Windows: under Wine, against the
// simulated sensors behind the Wine COM ports (tests/device/com_sensors.sh).
// Its output is text: lines end in CR LF.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "platform/exe_path.h"
#include "platform/file.h"
#include "platform/os_error.h"
#include "tests/support/file_text.h"
#include "tests/support/test_folder.h"
#include "tests/support/win32_child.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own copy of the program, so the log, "fatal.log" and the
// settings file beside it are its own.
class CliComTest : public TestFolder {
 protected:
  void SetUp() override {
    TestFolder::SetUp();
    // The program lives two folders up, in bin/.
    fs::copy_file(platform::ExecutableDir() + "..\\..\\krt-n56-cli.exe", dir_ / "krt-n56-cli.exe");
  }

  WinChildResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), (dir_ / "krt-n56-cli.exe").string());
    return RunWinChild(args);
  }
  std::string LogText() const { return FileText(dir_ / "krt-n56-cli.log"); }
};

TEST_F(CliComTest, CommandsPrintWhatTheWindowShows) {
  struct Case {
    std::vector<std::string> args;
    const char* out;
    const char* err;
    int exit_code;
  };
  const Case cases[] = {
      {{"--port", "COM21", "--addr", "1", "read-l"}, "12.500\r\n", "", 0},
      {{"--port", "COM21", "read-t"}, "21.0\r\n", "", 0},  // address 0: everyone answers
      {{"--port", "COM21", "read-ver"}, "1.2\r\n", "", 0},
      {{"--port", "COM21", "read-sn"}, "123456\r\n", "", 0},
      {{"--port", "com21", "--addr", "1", "read-addr"}, "1\r\n", "", 0},
      {{"--port", "COM21", "--addr", "6", "read-l"}, "", "Таймаут чтения\r\n", 1},
      {{"--port", "COM22", "read-l"}, "", "Таймаут чтения\r\n", 1},
      {{"--port", "COM25", "read-l"}, "", "Неверный адрес\r\n", 1},
      {{"--port", "COM21", "--addr", "1", "info"},
       "L, мм\t12.500\r\nT, °C\t21.0\r\nVer\t1.2\r\nSN\t123456\r\nАдрес старый\t1\r\n",
       "",
       0},
      {{"--port", "COM21", "read-x"}, "", "krt-n56-cli: ", 2},
      {{"--port", "COM21", "--addr", "1", "--addr", "2", "read-l"},
       "",
       "krt-n56-cli: ключ --addr",
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const WinChildResult r = Run(c.args);
    EXPECT_EQ(r.out, c.out);
    if (c.exit_code == 0) {
      EXPECT_EQ(r.err, c.err);
    } else {
      EXPECT_TRUE(r.err.starts_with(c.err)) << r.err;
    }
    // A failure's text, then the port it happened on and what to do next.
    if (c.exit_code == 1) {
      EXPECT_NE(r.err.find("\r\nПорт " + c.args[1] + " ("), std::string::npos) << r.err;
    }
    EXPECT_EQ(r.exit_code, c.exit_code);
  }
}

TEST_F(CliComTest, StartPrintsTheSixRows) {
  // The same address again, so the sensor stays as the other cases expect it.
  const WinChildResult r = Run({"--port", "COM21", "start", "1"});
  EXPECT_EQ(r.out,
            "L, мм\t12.500\r\nT, °C\t21.0\r\nVer\t1.2\r\nSN\t123456\r\n"
            "Адрес старый\t1\r\nАдрес новый\t1\r\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
}

TEST_F(CliComTest, APortThatDoesNotExistGivesTheSystemText) {
  platform::OpenForReading("\\\\.\\COM40");
  const std::string text = platform::ErrorText(platform::LastError());
  ASSERT_FALSE(text.empty());
  const WinChildResult r = Run({"--port", "COM40", "read-l"});
  EXPECT_EQ(r.out, "");
  // The system's text first; the advice that follows names the device.
  EXPECT_TRUE(r.err.starts_with(text + "\r\n")) << r.err;
  EXPECT_NE(r.err.find("\\\\.\\COM40"), std::string::npos) << r.err;
  // COM40 is the system's name: the advice speaks of its ports, not of "Ports".
  EXPECT_NE(r.err.find("Порта COM40 в системе нет"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("\"Ports\""), std::string::npos) << r.err;
  EXPECT_EQ(r.exit_code, 1);
  const std::string log = LogText();
  EXPECT_NE(log.find(": [D] Открываем порт COM40\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(": [E] " + text + "\r\n"), std::string::npos) << log;
  EXPECT_TRUE(log.ends_with("\r\n\r\n")) << log;
}

// What the system lists (Wine's COM1 of /dev/ttyS0, where the machine has
// one), by the name the window's hint gives it; nothing to list is said.
TEST_F(CliComTest, ListPortsListsTheSystemsComPorts) {
  const WinChildResult r = Run({"list-ports"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(std::regex_match(r.out, std::regex(R"((COM(\d+)\t\\\\\.\\COM\2\t[^\r\n]*\r\n)*)")))
      << r.out;
  if (r.out.empty()) {
    EXPECT_TRUE(r.err.starts_with("Последовательных портов не найдено.")) << r.err;
  }
}

TEST_F(CliComTest, TheLogBesideTheProgramHasEveryStep) {
  const WinChildResult r = Run({"--port", "COM21", "--addr", "1", "read-l"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string log = LogText();
  std::vector<std::string> bodies;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);)
    bodies.push_back(line.substr(std::min<size_t>(21, line.size())));
  EXPECT_EQ(bodies, (std::vector<std::string>{"[D] Установлен уровень лога: отладка\r",
                                              "[D] Открываем порт COM21\r", "[D] Порт открыт\r",
                                              "[D] Скорость порта: 9600\r",
                                              "[D] Передано: 01 03 00 02 00 02 65 CB\r",
                                              "[D] Принято: 01 03 04 41 48 00 00 6E 19\r",
                                              "[I] Принято: L=12.500\r", "[D] Порт закрыт\r", ""}));
}

TEST_F(CliComTest, ALogThatCannotBeOpenedLeavesALineInFatalLog) {
  // A folder where the log file should be.
  fs::create_directory(dir_ / "krt-n56-cli.log");
  const std::string log_path = (dir_ / "krt-n56-cli.log").string();
  // Anything but a regular file is refused before it is opened for writing.
  const std::string text = "Не является обычным файлом";
  for (int run = 0; run < 2; ++run) {
    const WinChildResult r = Run({"--port", "COM21", "--addr", "1", "read-l"});
    EXPECT_EQ(r.out, "12.500\r\n");  // the program works on without its log
    EXPECT_EQ(r.exit_code, 0);
  }
  const std::string fatal = FileText(dir_ / "fatal.log");
  const std::string tail = ": " + text + " (файл: " + log_path + ")\r\n";
  ASSERT_EQ(fatal.size(), 2 * (19 + tail.size())) << fatal;
  EXPECT_EQ(fatal.substr(19, tail.size()), tail);
  EXPECT_EQ(fatal.substr(19 + tail.size() + 19), tail);
}

TEST_F(CliComTest, JournalBecomesAWorkbookWhateverItsName) {
  WriteText(dir_ / "krt-n56-journal.csv", "Дата и время,Порт\r\n2026-12-17 09:05:03,COM3\r\n");
  // Letters the ANSI code page may lack, through the wide command line.
  // UTF-8 as the program's arguments and the platform layer take it.
  const std::string xlsx = dir_.string() + "\\Журнал наладки.xlsx";
  const WinChildResult r = Run({"journal", "--xlsx", xlsx});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
  std::string workbook;
  ASSERT_TRUE(platform::ReadWholeFile(xlsx, workbook));
  EXPECT_TRUE(workbook.starts_with("PK"));  // a zip, as every workbook
}

}  // namespace
