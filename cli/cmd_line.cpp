// line: the production line, one sensor after another.

#include <fmt/format.h>

#include <cstdio>
#include <string>

#include "app/journal.h"
#include "app/production_line.h"
#include "app/value_text.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "device/modbus.h"
#include "platform/terminal.h"

namespace {

// Prompts for the technician: on a terminal only, never in a script's output.
void Prompt(const char* text) {
  if (!platform::IsTerminal(platform::StdStream::kErr)) return;
  std::fputs(text, stderr);
  std::fflush(stderr);
}

void Bell() {
  if (platform::IsTerminal(platform::StdStream::kErr)) {
    std::fputs("\a", stderr);
    std::fflush(stderr);
  } else if (platform::IsTerminal(platform::StdStream::kOut)) {
    std::fputs("\a", stdout);
    std::fflush(stdout);
  }
}

}  // namespace

int RunLineCommand(TModbus& modbus, const CliArgs& args) {
  TLinePlan plan;
  plan.from = args.value;
  plan.to = args.value2.value_or(247);
  plan.journal_path = JournalPath();
  TLineHooks hooks;
  hooks.journal_failed = PrintProblem;
  hooks.waiting = [] { Prompt("Подключите датчик (ожидание ответа по адресу 0)...\n"); };
  hooks.done = [&modbus](const TLineTurn& turn) {
    const std::string serial =
        turn.serial_number ? SerialNumberText(*turn.serial_number) : std::string("?");
    // Nobody reads the results any more: the line ends rather than configure unseen.
    if (!PrintLine(fmt::format("{} → {}: {}", serial, turn.address, turn.result)))
      modbus.RequestStop();
    Bell();
    Prompt("Отключите датчик\n");
  };
  const TLineSummary summary = RunProductionLine(modbus, plan, hooks);
  PrintLine(fmt::format("Настроено: {}, с ошибкой: {}", summary.configured, summary.failed));
  return summary.failed == 0 ? kExitDone : kExitFailed;
}
