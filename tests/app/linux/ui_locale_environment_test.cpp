// The system languages as the Linux stand-in reads them: the language variables.
#include <gtest/gtest.h>

#include "app/ui_locale_fixture.hpp"

namespace qlm::app {
namespace {

// The first listed language that the interface has wins, and English is the fallback. With
// `zh_Hans_CN:pt_PT` the Chinese entry is passed over and `pt_PT` matches `pt-BR` by language
// alone. `::` lists nothing, so `LANG` decides.
TEST_F(UiLocaleTest, SystemLanguagesDecideWithoutStoredChoice) {
  struct Case {
    const char* language;
    const char* lang;
    const char* expected;
  } cases[] = {
      {"de_CH:en_US", nullptr, "de"},
      {"zh_Hans_CN:pt_PT", nullptr, "pt-BR"},
      {"zh_CN", nullptr, "en"},
      {nullptr, "ja_JP.UTF-8", "ja"},
      {nullptr, "en_GB.UTF-8@euro", "en"},
      {"PT-br", nullptr, "pt-BR"},
      {"pt", nullptr, "pt-BR"},
      {nullptr, "C", "en"},
      {nullptr, "POSIX", "en"},
      {"::", "fr_FR", "fr"},
  };
  for (const auto& c : cases) {
    reset();
    // One guard for each pass, so that a variable set for one case does not decide the next.
    test::EnvGuard e;
    if (c.language) e.set("LANGUAGE", c.language);
    if (c.lang) e.set("LANG", c.lang);
    load_ui_locale(folder());
    EXPECT_EQ(current_ui_locale(), c.expected)
        << (c.language ? c.language : "") << " " << (c.lang ? c.lang : "");
  }
}

// Entries are normalised before they are compared: `de_DE.UTF-8` and `DE-de` both become `de-DE`
// and appear once. A single letter, `posix` and a tag starting with a digit are dropped, and ten
// entries are cut to the first eight. The messages locale follows the `LANGUAGE` entries.
TEST_F(UiLocaleTest, SystemLanguageListIsCleaned) {
  struct Case {
    const char* language;
    const char* lc_all;
    std::vector<std::string> expected;
  } cases[] = {
      {"zh_CN", nullptr, {"zh-CN"}},
      {"de_DE.UTF-8:DE-de", nullptr, {"de-DE"}},
      {"a:posix:1de:de", nullptr, {"de"}},
      {"a1:b2:c3:d4:e5:f6:g7:h8:i9:j0", nullptr, {"a1", "b2", "c3", "d4", "e5", "f6", "g7", "h8"}},
      {"fr_FR", "fr_fr.UTF-8", {"fr-FR"}},  // the messages locale is not repeated
      {"it", "es_ES.UTF-8", {"it", "es-ES"}},
      {nullptr, "sr_RS@latin", {"sr-RS"}},
  };
  for (const auto& c : cases) {
    test::EnvGuard e;
    if (c.language) e.set("LANGUAGE", c.language);
    if (c.lc_all) e.set("LC_ALL", c.lc_all);
    EXPECT_EQ(native_system_languages(), c.expected) << (c.language ? c.language : "");
  }
}

}  // namespace
}  // namespace qlm::app
