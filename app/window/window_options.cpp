/*
 * Parses the window program's command line into a TWindowCommand: the language first, then each
 * argument in turn, stopping at help, version or the first error, whose text carries the usage
 * line.
 */
#include "app/window/window_options.h"

#include "app/store/settings.h"
#include "app/text/tr.h"
#include "app/wiring/startup.h"

namespace {

const char kUsage[] = N_("Использование: krt-n56-setup [--demo] [--lang ru|en]\n");
const char kHelp[] =
    N_("Настройка датчика перемещения KRT-N56: окно.\n"
       "  --demo     все порты ведут к встроенному имитатору датчика\n"
       "  --lang     язык окна: ru или en; по умолчанию ключ Language раздела\n"
       "             \"Setup\" файла настроек, иначе язык системы\n"
       "  --help     эта справка\n"
       "  --version  версия программы\n");

}  // namespace

TWindowCommand ParseWindowCommand(std::vector<std::string> args) {
  using TAction = TWindowCommand::TAction;
  TWindowCommand command;
  // Every error ends the parse at once with the usage appended; the language warning set before it
  // stays in the command returned.
  const auto fail = [&](const std::string& text) {
    command.action = TAction::kUsageError;
    command.text = text + "\n" + Tr(kUsage);
    return command;
  };
  const TLanguageChoice language = ChooseLanguage(args, SettingsPath());
  command.warning = language.warning;
  if (!language.error.empty()) return fail(language.error);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The options that take a file name.
    std::string* file = arg == "--screenshot"             ? &command.screenshot
                        : arg == "--screenshot-monitor"   ? &command.monitor_shot
                        : arg == "--screenshot-inventory" ? &command.inventory_shot
                                                          : nullptr;
    // Help and version answer at once, whatever follows; only the arguments before them were
    // checked.
    if (arg == "--help" || arg == "-h") {
      command.action = TAction::kHelp;
      command.text = std::string(Tr(kUsage)) + Tr(kHelp);
      return command;
    } else if (arg == "--version") {
      command.action = TAction::kVersion;
      command.text = "krt-n56-setup " KRT_VERSION "\n";
      return command;
    } else if (arg == "--demo") {
      command.form.demo = true;
    } else if (arg == "--autostart") {
      command.autostart = true;
    } else if (file) {
      // The option's file is the next argument, which the loop then skips; an option with nothing
      // after it is an error.
      if (i + 1 == args.size()) return fail(TrFormat("Нет имени файла после {}", arg));
      *file = args[++i];
    } else if (arg.starts_with("-")) {
      return fail(TrFormat("Неизвестный ключ: {}", arg));
    } else {
      return fail(TrFormat("Лишний аргумент: {}", arg));
    }
  }
  // A screenshot run starts on its own: --screenshot implies --autostart.
  if (!command.screenshot.empty()) command.autostart = true;
  return command;
}
