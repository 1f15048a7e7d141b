// krt-n56-setup.exe as a process in demo mode, closed from outside: each way
// ends the run as the close button does.

#include <filesystem>

#include "platform/exe_path.h"
#include "platform/win32/utf.h"
#include "tests/support/test_folder.h"
#include "tests/support/win32_child.h"
#include "window_support.h"

namespace {

namespace fs = std::filesystem;

struct TFind {
  DWORD pid;
  HWND found = nullptr;
};

BOOL CALLBACK FindForm(HWND hwnd, LPARAM find_param) {
  auto& find = *reinterpret_cast<TFind*>(find_param);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  wchar_t cls[32] = {};
  GetClassNameW(hwnd, cls, 32);
  if (pid != find.pid || std::wstring(cls) != TForm1::ClassName()) return TRUE;
  find.found = hwnd;
  return FALSE;
}

// The program in a folder of its own, so its log and settings are its own.
class ProcessTest : public TestFolder {
 protected:
  void SetUp() override {
    TestFolder::SetUp();
    // The program lives two folders up, in bin/.
    fs::copy_file(platform::ExecutableDir() + "..\\..\\krt-n56-setup.exe", Program());
  }
  void TearDown() override {
    if (process_.hProcess) {
      TerminateProcess(process_.hProcess, 255);
      WaitForSingleObject(process_.hProcess, 30000);
      CloseHandle(process_.hProcess);
      CloseHandle(process_.hThread);
    }
    TestFolder::TearDown();
  }

  std::string Program() const { return (dir_ / "krt-n56-setup.exe").string(); }

  // Starts the program in demo mode and returns its window once it is up.
  HWND Start() {
    std::wstring command = L"\"" + platform::win32::Wide(Program()) + L"\" --demo";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process_))
      return nullptr;
    WaitForInputIdle(process_.hProcess, 30000);
    TFind find{process_.dwProcessId};
    // A hang guard only: the window is normally there at once.
    for (int i = 0; i < 600 && !find.found; ++i) {
      EnumWindows(FindForm, reinterpret_cast<LPARAM>(&find));
      if (!find.found) Sleep(50);
    }
    return find.found;
  }
  // The exit code, or -1 when the program did not end (then it is ended).
  int WaitForEnd() {
    if (WaitForSingleObject(process_.hProcess, 60000) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return static_cast<int>(code);
  }

  PROCESS_INFORMATION process_{};
};

TEST_F(ProcessTest, ClosedFromOutsideEndsTheRunAsTheCloseButtonDoes) {
  struct Case {
    const char* what;
    std::vector<UINT> messages;
  } cases[] = {
      {"WM_CLOSE", {WM_CLOSE}},
      {"log-off", {WM_QUERYENDSESSION, WM_ENDSESSION}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Values the window brings within its ranges: the file read back shows it was saved.
    WriteText(dir_ / "krt-n56-setup.ini", "[Setup]\r\nComPort=4\r\nAddr=300\r\nUseAddr=1yes\r\n");
    HWND form = Start();
    ASSERT_NE(form, nullptr);
    for (UINT msg : c.messages) {
      DWORD_PTR result = 0;
      SendMessageTimeoutW(form, msg, msg == WM_ENDSESSION ? TRUE : 0, ENDSESSION_LOGOFF,
                          SMTO_NORMAL, 30000, &result);
      if (msg == WM_QUERYENDSESSION) {
        EXPECT_EQ(result, static_cast<DWORD_PTR>(TRUE));
      }
    }
    EXPECT_EQ(WaitForEnd(), 0);
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
    process_ = {};
    EXPECT_EQ(FileText(dir_ / "krt-n56-setup.ini"),
              "[Setup]\r\nComPort=4\r\nAddr=255\r\nUseAddr=1\r\n");
    const std::string log = FileText(dir_ / "krt-n56-setup.log");
    EXPECT_TRUE(log.ends_with("\r\n\r\n")) << log;
    fs::remove(dir_ / "krt-n56-setup.log");
  }
}

TEST_F(ProcessTest, HelpAndVersionPrintWithoutAWindow) {
  struct Case {
    const char* option;
    std::string out_starts;
  } cases[] = {
      {"--help", "Использование: krt-n56-setup [--demo] [--lang ru|en]\n"},
      {"--version", "krt-n56-setup "},
  };
  for (const auto& c : cases) {
    const WinChildResult r = RunWinChild({Program(), c.option});
    EXPECT_EQ(r.exit_code, 0) << c.option;
    EXPECT_TRUE(r.out.starts_with(c.out_starts)) << r.out;
    EXPECT_EQ(r.err, "") << c.option;
  }
}

}  // namespace
