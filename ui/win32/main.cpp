// The program's entry on Windows: the command line (read before any window is
// made), the main window, and in demo mode a simulated sensor behind every
// port name, in process.

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/text/tr.h"
#include "app/window/window_options.h"
#include "app/wiring/demo_sensor.h"
#include "log/failure.h"
#include "platform/close_request.h"
#include "platform/win32/utf.h"
#include "ui/win32/form1.h"
#include "ui/win32/inventory.h"
#include "ui/win32/message_box.h"
#include "ui/win32/monitor.h"
#include "ui/win32/win.h"
// windows.h first
#include <shellapi.h>

namespace {

void ShowFailure(const std::string& text) {
  ShowMessageBox(nullptr, platform::win32::Wide(text).c_str(),
                 platform::win32::Wide(Tr("Ошибка")).c_str(), MB_ICONERROR | MB_OK);
}

// Text on a standard stream of a program without a console of its own: the
// stream it was given, else the console of the one that started it.
void Print(DWORD which, const std::string& text) {
  HANDLE stream = GetStdHandle(which);
  if (stream && stream != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(stream, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return;
  }
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  if (console != INVALID_HANDLE_VALUE) {
    const std::wstring wide = platform::win32::Wide(text);
    DWORD written = 0;
    WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    CloseHandle(console);
  }
  FreeConsole();
}

std::vector<std::string> Arguments() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::string> args;
  if (!argv) return args;
  for (int i = 1; i < argc; ++i) args.push_back(platform::win32::Utf8(argv[i]));
  LocalFree(argv);
  return args;
}

// The window that a request from outside closes; the request comes on a
// thread of the system's, which may only post to it.
std::atomic<HWND> g_close_target{nullptr};

void PostClose() {
  if (HWND hwnd = g_close_target.load()) PostMessageW(hwnd, WM_CLOSE, 0, 0);
}

}  // namespace

int main() {
  const TWindowCommand command = ParseWindowCommand(Arguments());
  using TAction = TWindowCommand::TAction;
  if (!command.warning.empty()) Print(STD_ERROR_HANDLE, "krt-n56-setup: " + command.warning + "\n");
  if (command.action == TAction::kHelp || command.action == TAction::kVersion) {
    Print(STD_OUTPUT_HANDLE, command.text);
    return 0;
  }
  if (command.action == TAction::kUsageError) {
    Print(STD_ERROR_HANDLE, command.text);
    ShowFailure(command.text);
    return kWindowExitUsage;
  }

  INITCOMMONCONTROLSEX controls{sizeof controls,
                                ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);

  // Ctrl+C, Ctrl+Break and closing a console this was started from close the
  // window like its close button: settings saved, link destroyed, log ended.
  platform::CloseRequest close_request(PostClose);

  // Outlives the window, which may still talk to it while closing.
  std::unique_ptr<sim::SensorSim> sensor;
  std::unique_ptr<TForm1> form;
  try {
    if (command.form.demo) sensor = StartDemoSensor();
    form = std::make_unique<TForm1>(command.form);
  } catch (const Exception& e) {
    ShowFailure(e.Message());
    return 1;
  }
  Form1 = form.get();
  // Log-off and shut-down: the window has ended the run; the rest ends here,
  // before the system ends the process.
  form->on_end_session = [&sensor] {
    g_close_target.store(nullptr);
    sensor.reset();
    std::exit(0);
  };
  g_close_target.store(form->Handle());
  form->Show();
  // A scripted run has nobody to close a box: its warnings are in the log alone.
  if (!command.autostart && command.monitor_shot.empty() && command.inventory_shot.empty())
    form->Behaviour().ShowStartWarnings();
  if (command.autostart) PostMessageW(form->StartButton, BM_CLICK, 0, 0);
  // For the screenshot script: the monitor, quick and short, left open for it.
  if (!command.monitor_shot.empty()) {
    form->Behaviour().OpenMonitor();
    if (TMonitor* monitor = form->Monitor()) {
      monitor->IntervalSpinEdit.SetValue(50);
      monitor->SpanSpinEdit.SetValue(10);
    }
  }

  // For the screenshot script: the inventory's scan started, left open for it.
  if (!command.inventory_shot.empty()) {
    form->Behaviour().OpenInventory();
    if (TInventoryDialog* inventory = form->Inventory())
      PostMessageW(inventory->StartButton, BM_CLICK, 0, 0);
  }

  MSG msg{};
  int result = 0;
  while (const BOOL got = GetMessageW(&msg, nullptr, 0, 0)) {
    if (got == -1) {
      result = 1;
      break;
    }
    if (form->PreTranslateMessage(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  if (result == 0) result = static_cast<int>(msg.wParam);
  g_close_target.store(nullptr);
  form.reset();
  Form1 = nullptr;
  return result;
}
