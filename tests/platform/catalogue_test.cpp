// The catalogues as the programs carry them, and how a locale names its language.

#include "platform/catalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui_language.h"

namespace {

// The {} fields of a fmt text, in order; "{{" and "}}" are text.
std::vector<std::string> Fields(std::string_view text) {
  std::vector<std::string> fields;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, 2) == "{{" || text.substr(i, 2) == "}}") {
      ++i;
    } else if (text[i] == '{') {
      const size_t end = text.find('}', i);
      fields.emplace_back(text.substr(i, end == std::string_view::npos ? end : end - i + 1));
      if (end == std::string_view::npos) break;
      i = end;
    }
  }
  return fields;
}

// A translator's slip in a field would throw, or show the wrong value, at the
// moment the text is shown.
TEST(Catalogues, EveryTranslationKeepsTheFieldsOfItsText) {
  for (const std::string& language : platform::KnownLanguages())
    for (const auto& [source, translation] : platform::CatalogueEntries(language))
      EXPECT_EQ(Fields(source), Fields(translation)) << language << ": " << source;
}

TEST(Catalogues, TheChosenLanguageShowsWhatItTranslatesAndRussianForTheRest) {
  const auto entries = platform::CatalogueEntries("en");
  ASSERT_FALSE(entries.empty());
  const std::string source(entries.front().first);
  const char* untranslated = "Текст, которого нет ни в одном каталоге";

  ASSERT_TRUE(platform::SetLanguage("en"));
  EXPECT_EQ(platform::Language(), "en");
  EXPECT_EQ(std::string_view(platform::Tr(source.c_str())), entries.front().second);
  EXPECT_EQ(platform::Tr(std::string(source)), entries.front().second);
  EXPECT_EQ(platform::Tr(untranslated), untranslated);
  // An unknown language changes nothing.
  EXPECT_FALSE(platform::SetLanguage("xx"));
  EXPECT_EQ(platform::Language(), "en");

  ASSERT_TRUE(platform::SetLanguage("ru"));
  EXPECT_EQ(platform::Tr(source), source);
  EXPECT_EQ(platform::KnownLanguages().front(), "ru");
}

TEST(UiLanguage, TheLanguageOfALocaleName) {
  const std::pair<const char*, const char*> cases[] = {
      {"en_US.UTF-8", "en"},
      {"ru_RU", "ru"},
      {"de", "de"},
      {"en-GB", "en"},
      {"ast_ES@euro", "ast"},
      {"C", ""},
      {"C.UTF-8", ""},
      {"POSIX", ""},
      {"", ""},
      {"x", ""},
      {"RU_ru", "ru"},
      {"1234", ""},
  };
  for (const auto& [locale, language] : cases)
    EXPECT_EQ(platform::LanguageOfLocale(locale), language) << locale;
}

}  // namespace
