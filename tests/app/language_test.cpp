// Which language a run speaks: the command line over the settings file over
// the system, and Russian when none names a language the program has.

#include "app/text/language.h"

#include <gtest/gtest.h>

#include "platform/catalogue.h"

namespace {

// Each row traces the order: the option beats the setting, which beats the system. Case is
// ignored, so "RU", "En" and "EN" pick ru or en. A setting with no catalogue ("klingon") warns and
// falls through to the system. A refused option ("xx", or an empty one) falls through to the
// setting or the system. A system language with no catalogue ("de") falls to Russian without a
// warning.
TEST(Language, CommandLineOverSettingOverSystemElseRussian) {
  struct Case {
    std::optional<std::string> option;
    const char* setting;
    const char* system;
    const char* chosen;
    bool warned;
    bool refused;
  };
  const Case cases[] = {
      {std::nullopt, "", "", "ru", false, false},
      {std::nullopt, "", "en", "en", false, false},
      {std::nullopt, "", "de", "ru", false, false},  // no catalogue: Russian, said nowhere
      {std::nullopt, "RU", "en", "ru", false, false},
      {std::nullopt, "En", "ru", "en", false, false},
      {std::nullopt, "klingon", "en", "en", true, false},
      {"ru", "en", "en", "ru", false, false},
      {"EN", "", "ru", "en", false, false},
      {"xx", "en", "ru", "en", false, true},
      {"", "", "", "ru", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.option.value_or("-") << " " << c.setting << " " << c.system);
    // ApplyLanguage sets the process-wide language, so the chosen language is checked through
    // platform::Language rather than in the returned choice.
    const TLanguageChoice choice = ApplyLanguage(c.option, c.setting, c.system);
    EXPECT_EQ(platform::Language(), c.chosen);
    EXPECT_EQ(!choice.warning.empty(), c.warned) << choice.warning;
    EXPECT_EQ(!choice.error.empty(), c.refused) << choice.error;
  }
  // The language stays set after the test, so Russian is put back for the tests that run after
  // this one.
  platform::SetLanguage("ru");
}

// What goes wrong is said in the language the run speaks, with the choices.
TEST(Language, ARefusedChoiceIsSaidInTheLanguageChosenWithoutIt) {
  // The error is worded in whichever language the rest of the choice ends on: English with system
  // "en", Russian with nothing else given.
  TLanguageChoice choice = ApplyLanguage("xx", "", "en");
  EXPECT_EQ(choice.error, "--lang: \"xx\" is no language here; use ru, en");
  choice = ApplyLanguage("xx", "", "");
  EXPECT_EQ(choice.error, "--lang: \"xx\" — такого языка нет; допустимо ru, en");
  // The setting "de" still warns even though the option overrides it.
  choice = ApplyLanguage("en", "de", "");
  EXPECT_EQ(choice.warning, "[Setup] Language=de: no such language; use ru, en");
  platform::SetLanguage("ru");
}

TEST(Language, TheOptionIsTakenOutOfTheArguments) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> value;
    std::vector<std::string> left;
  };
  // Both "--lang value" and "--lang=value" are removed with their value. A trailing "--lang" or an
  // empty "--lang=" gives "" rather than nullopt, which ApplyLanguage then refuses.
  const Case cases[] = {
      {{"info"}, std::nullopt, {"info"}},
      {{"--lang", "en", "info"}, "en", {"info"}},
      {{"info", "--lang=ru", "--addr", "5"}, "ru", {"info", "--addr", "5"}},
      {{"info", "--lang"}, "", {"info"}},
      {{"--lang=", "read-l"}, "", {"read-l"}},
  };
  for (const Case& c : cases) {
    // TakeLanguageOption edits its argument in place, so each case works on a copy.
    std::vector<std::string> args = c.args;
    EXPECT_EQ(TakeLanguageOption(args), c.value) << testing::PrintToString(c.args);
    EXPECT_EQ(args, c.left);
  }
}

}  // namespace
