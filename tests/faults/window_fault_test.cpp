// The window as a hostile world meets it: settings files that are huge,
// linked, private, written with odd line ends or numbers beyond any range, and
// a hang-up of the session it runs in.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/file_text.h"
#include "tests/support/test_folder.h"
#include "tests/support/wait_for.h"

namespace {

namespace fs = std::filesystem;

// The window closed by itself after one "Пуск" on the simulated sensor; its
// settings file is written as it closes.
class WindowFaults : public TestFolder {
 protected:
  void SetUp() override {
    TestFolder::SetUp();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    window_ = dir_ / "krt-n56-setup";
    fs::copy_file(KRT_WINDOW_PATH, window_);
    ini_ = dir_ / "krt-n56-setup.ini";
  }
  ChildResult RunOnce() {
    return RunChild({window_.string(), "--demo", "--screenshot", (dir_ / "shot.png").string()});
  }
  std::string WindowLog() const { return FileText(dir_ / "krt-n56-setup.log"); }

  fs::path window_;
  fs::path ini_;
};

TEST_F(WindowFaults, SavingKeepsModeLinkLineEndsAndBringsNumbersToTheirBounds) {
  struct Case {
    const char* name;
    bool linked;
    std::string before;
    std::string after;
  };
  const Case cases[] = {
      {"private, mixed line ends, a port beyond any number", false,
       "; mine\r\n[Setup]\nComPort=99999999999999\r\nAddr=3\rUseAddr=1\r\n",
       "; mine\r\n[Setup]\nComPort=255\r\nAddr=3\rUseAddr=1\r\n"},
      {"linked, CR alone, an address beyond the type", true,
       "[Setup]\rComPort=4\rAddr=-99999999999999\rUseAddr=0\r",
       "[Setup]\rComPort=4\rAddr=1\rUseAddr=0\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(ini_);
    const fs::path real = c.linked ? dir_ / "elsewhere.ini" : ini_;
    WriteText(real, c.before);
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
    if (c.linked) fs::create_symlink(real.filename(), ini_);
    const ChildResult r = RunOnce();
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(FileText(real), c.after);
    EXPECT_EQ(fs::is_symlink(ini_), c.linked);
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
  }
}

TEST_F(WindowFaults, AHugeSettingsFileIsLoggedAndLeftAsItIs) {
  WriteText(ini_, "[Setup]\nComPort=3\n");
  fs::resize_file(ini_, 2u << 20);
  const ChildResult r = RunOnce();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(fs::file_size(ini_), 2u << 20);
  const std::string log = WindowLog();
  EXPECT_NE(log.find("[E] Файл настроек больше 1 МБ и не прочитан, взяты значения по умолчанию: " +
                     ini_.string() + "\r\n"),
            std::string::npos)
      << log;
}

TEST_F(WindowFaults, AHangUpClosesTheWindowLikeItsCloseButton) {
  for (const int sig : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(sig);
    fs::remove(ini_);
    fs::remove(dir_ / "krt-n56-setup.log");
    ChildProcess window({window_.string(), "--demo"});
    // The close request is taken before the window reads its settings and logs.
    ASSERT_TRUE(
        WaitFor([&] { return WindowLog().find("Установлен уровень лога") != std::string::npos; }));
    window.Signal(sig);
    const ChildResult r = window.Wait();
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(WindowLog().ends_with("\r\n\r\n"));
    EXPECT_EQ(FileText(ini_), "[Setup]\nComPort=1\nAddr=1\nUseAddr=0\n");
  }
}

}  // namespace
