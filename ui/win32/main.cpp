// The program's entry on Windows: the main window, and in demo mode a
// simulated sensor behind every port name, in process.

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "device/modbus.h"
#include "log/failure.h"
#include "platform/close_request.h"
#include "platform/win32/utf.h"
#include "sim/sensor_sim.h"
#include "ui/win32/form1.h"
#include "ui/win32/win.h"
// windows.h first
#include <shellapi.h>

namespace {

struct TOptions {
  bool demo = false;
  bool autostart = false;  // presses "Пуск" once the window is up
};

void ShowFailure(const std::string& text) {
  MessageBoxW(nullptr, platform::win32::Wide(text).c_str(), L"Ошибка", MB_ICONERROR | MB_OK);
}

// false, with the reason shown, when the command line is not understood.
bool ParseOptions(TOptions& options) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv) return true;
  std::vector<std::wstring> args(argv + 1, argv + argc);
  LocalFree(argv);
  for (const std::wstring& arg : args) {
    if (arg == L"--demo") {
      options.demo = true;
    } else if (arg == L"--autostart") {
      options.autostart = true;
    } else {
      ShowFailure("Лишний аргумент: " + platform::win32::Utf8(arg) +
                  "\r\nkrt-n56-setup.exe [--demo]\r\n--demo: все порты ведут к имитатору датчика.");
      return false;
    }
  }
  return true;
}

// The window that a request from outside closes; the request comes on a
// thread of the system's, which may only post to it.
std::atomic<HWND> g_close_target{nullptr};

void PostClose() {
  if (HWND hwnd = g_close_target.load()) PostMessageW(hwnd, WM_CLOSE, 0, 0);
}

}  // namespace

int main() {
  INITCOMMONCONTROLSEX controls{sizeof controls,
                                ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);

  // Ctrl+C, Ctrl+Break and closing a console this was started from close the
  // window like its close button: settings saved, link destroyed, log ended.
  platform::CloseRequest close_request(PostClose);

  TOptions options;
  if (!ParseOptions(options)) return 2;

  // Outlives the window, which may still talk to it while closing.
  std::unique_ptr<sim::SensorSim> sensor;
  std::unique_ptr<TForm1> form;
  try {
    if (options.demo) {
      sensor = std::make_unique<sim::SensorSim>();
      sensor->StartInProcess();
      // Every port name then leads to the simulated sensor, without a device.
      TModbus::SetDefaultTransportOpener(sensor->Opener());
    }
    form = std::make_unique<TForm1>();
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
  if (options.autostart) PostMessageW(form->StartButton, BM_CLICK, 0, 0);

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
