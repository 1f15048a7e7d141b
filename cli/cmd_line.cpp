// line: the production line, one sensor after another.

#include <fmt/format.h>

#include <cstdio>
#include <string>

#include "app/ops/production_line.h"
#include "app/port/failure_advice.h"
#include "app/port/link_settings.h"
#include "app/store/ini_file.h"
#include "app/store/journal.h"
#include "app/store/settings.h"
#include "app/text/tr.h"
#include "app/text/value_text.h"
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

// What the technician must know about a sensor: on stderr, terminal or not.
void Tell(const std::string& text) {
  std::fflush(stdout);
  std::fputs((text + "\n").c_str(), stderr);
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

// Where a sensor whose turn did not end well is left, in the technician's words.
std::string WhereText(const TLineTurn& turn, const std::string& serial) {
  const std::string reported = turn.reported ? std::to_string(*turn.reported) : "?";
  if (turn.stopped) {
    if (turn.where == TLineWhere::kUntouched)
      return TrFormat("Прервано: датчик {} не изменён", serial);
    return TrFormat(
        "Прервано: датчик {} мог получить адрес {}, но это не проверено; проверьте его отдельно",
        serial, turn.address);
  }
  switch (turn.where) {
    case TLineWhere::kUntouched:
      return {};
    case TLineWhere::kNewAddress:
      return TrFormat("Датчик {} отвечает как адрес {}: адрес {} занят им", serial, reported,
                      turn.address);
    case TLineWhere::kOldAddress:
      return TrFormat("Датчик {} сообщает адрес {}: адрес {} остаётся свободным", serial, reported,
                      turn.address);
    case TLineWhere::kUnknown:
      return TrFormat(
          "Датчик {} не найден после перезагрузки: адрес {} пропущен, проверьте датчик отдельно",
          serial, turn.address);
  }
  return {};
}

}  // namespace

int RunLineCommand(TModbus& modbus, const CliArgs& args) {
  TLinePlan plan;
  plan.from = args.value;
  plan.to = args.value2.value_or(247);
  plan.journal_path = JournalPath();
  plan.restart_budget_ms = ReadLineSettings(TIniFile(WindowSettingsPath())).restart_budget_ms;
  TLineHooks hooks;
  hooks.journal_failed = PrintProblem;
  hooks.waiting = [] { Prompt(Tr("Подключите датчик (ожидание ответа по адресу 0)...\n")); };
  hooks.again = [](int32_t serial, uint8_t address) {
    Tell(TrFormat("Датчик {} уже получил адрес {} и повторно не настраивается; отключите его",
                  SerialNumberText(serial), address));
  };
  hooks.trouble = [](const std::string& failure) {
    Tell(TrFormat("Адрес 0: {}. Оставьте на линии один датчик", failure));
  };
  TAdviceOnce advice;
  hooks.done = [&modbus, &advice](const TLineTurn& turn) {
    const std::string serial =
        turn.serial_number ? SerialNumberText(*turn.serial_number) : std::string("?");
    // Nobody reads the results any more: the line ends rather than configure unseen.
    if (!PrintLine(
            fmt::format("{} → {}: {}", serial, turn.address, JournalResultText(turn.result)))) {
      modbus.RequestStop();
      return;
    }
    if (const std::string where = WhereText(turn, serial); !where.empty()) Tell(where);
    if (turn.ok) advice.Succeeded();
    // A sensor that may have its new address was looked for and is told of
    // above; one that failed before, at address 0, gets the advice.
    if (turn.failure && !turn.stopped && turn.where == TLineWhere::kUntouched) {
      if (const std::string next =
              advice.After(FactsOf(*turn.failure, modbus), turn.failure->Kind(), {});
          !next.empty())
        Tell(next);
    }
    if (turn.stopped) return;
    Bell();
    Prompt(Tr("Отключите датчик\n"));
  };
  const TLineSummary summary = RunProductionLine(modbus, plan, hooks);
  PrintLine(TrFormat("Настроено: {}, с ошибкой: {}", summary.configured, summary.failed));
  return summary.failed == 0 ? kExitDone : kExitFailed;
}
