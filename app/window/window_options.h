#pragma once
// The window's command line, read the same way by every toolkit before it
// touches a display: what to run, or the help, the version or a usage error
// to print.

#include <string>
#include <vector>

#include "app/window/main_window.h"

// Exit codes of the command line's own outcomes.
inline constexpr int kWindowExitUsage = 2;

struct TWindowCommand {
  enum class TAction { kRun, kHelp, kVersion, kUsageError };
  TAction action = TAction::kRun;
  TFormOptions form;
  // For the screenshot scripts, not in the help: "Пуск" once the window is
  // up; the window, or the monitor after some seconds of readings, or the
  // inventory once its scan ended, saved to a file, and the program closed.
  bool autostart = false;
  std::string screenshot;
  std::string monitor_shot;
  std::string inventory_shot;
  // kHelp, kVersion: the text for stdout; kUsageError: the message for stderr
  // and the error box, the help's first line included.
  std::string text;
  // A settings value that could not be used (the language), for stderr.
  std::string warning;
};

// args without the program's own name. Chooses the run's language first
// (app/wiring/startup.h), so that every text after it speaks it.
TWindowCommand ParseWindowCommand(std::vector<std::string> args);
