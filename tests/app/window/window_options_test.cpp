// The window's command line, read before any display is touched.

#include "app/window/window_options.h"

#include <gtest/gtest.h>

namespace {

using TAction = TWindowCommand::TAction;

// Each case parses one argument list and checks both the action chosen and the start of the text
// that comes with it. The checks after the loop read the parsed fields directly.
TEST(WindowOptions, OutcomesOfTheCommandLine) {
  struct Case {
    // The arguments without the program name; an empty list gives a plain run.
    std::vector<std::string> args;
    TAction action;
    // Compared as a prefix, so a case can check only the first line, such as the error, and leave
    // the usage text after it unchecked.
    std::string text_starts;
  } cases[] = {
      {{}, TAction::kRun, ""},
      {{"--demo"}, TAction::kRun, ""},
      {{"--help"}, TAction::kHelp, "Использование: krt-n56-setup [--demo] [--lang ru|en]\n"},
      {{"--demo", "-h"}, TAction::kHelp, "Использование"},
      {{"--version"}, TAction::kVersion, "krt-n56-setup " KRT_VERSION "\n"},
      {{"--verbose"}, TAction::kUsageError, "Неизвестный ключ: --verbose\nИспользование"},
      {{"COM3"}, TAction::kUsageError, "Лишний аргумент: COM3\n"},
      {{"--screenshot"}, TAction::kUsageError, "Нет имени файла после --screenshot\n"},
      {{"--screenshot-inventory"},
       TAction::kUsageError,
       "Нет имени файла после --screenshot-inventory\n"},
      // The language is chosen first, so everything after speaks it.
      {{"--lang", "en", "--help"},
       TAction::kHelp,
       "Usage: krt-n56-setup [--demo] [--lang ru|en]\n"},
      {{"COM3", "--lang=en"}, TAction::kUsageError, "Extra argument: COM3\nUsage"},
      {{"--lang=xx"},
       TAction::kUsageError,
       "--lang: \"xx\" — такого языка нет; допустимо ru, en\nИспользование"},
  };
  for (const auto& c : cases) {
    const TWindowCommand command = ParseWindowCommand(c.args);
    // The expected prefix is printed on failure, which tells which case failed.
    EXPECT_EQ(command.action, c.action) << c.text_starts;
    EXPECT_TRUE(command.text.starts_with(c.text_starts)) << command.text;
  }
  // "--screenshot" takes the next argument as its file name; given alone it is a usage error, as
  // in the cases above.
  const TWindowCommand demo = ParseWindowCommand({"--demo", "--screenshot", "w.png"});
  EXPECT_TRUE(demo.form.demo);
  EXPECT_EQ(demo.screenshot, "w.png");
  EXPECT_TRUE(demo.autostart);  // the window is drawn after a "Пуск"
  EXPECT_EQ(ParseWindowCommand({"--screenshot-inventory", "i.png"}).inventory_shot, "i.png");
  // Demo mode stays off unless "--demo" is given.
  EXPECT_FALSE(ParseWindowCommand({}).form.demo);
}

}  // namespace
