#include "app/ui_locale.hpp"

#include <gtest/gtest.h>

#include "app/app_data_dir.hpp"
#include "ui_locale_fixture.hpp"

namespace qlm::app {
namespace {

TEST_F(UiLocaleTest, NormalisesTheNineTags) {
  struct Case {
    const char* in;
    const char* tag;
  } cases[] = {
      {"de", "de"},
      {" PT-br ", "pt-BR"},
      {"JA", "ja"},
      {"\xE2\x80\x83ru\n", "ru"},
      {"pt", nullptr},
      {"en-US", nullptr},
      {"en_US", nullptr},
      {"pt_BR", nullptr},
      {"", nullptr},
      {"zh", nullptr},
      {"\xEF\xBB\xBF"
       "de",
       nullptr},
  };
  for (const auto& c : cases) {
    const auto tag = normalize_locale_tag(c.in);
    EXPECT_EQ(tag.has_value(), c.tag != nullptr) << c.in;
    if (tag && c.tag) {
      EXPECT_EQ(*tag, c.tag);
    }
  }
}

TEST_F(UiLocaleTest, SetWritesThroughAndRefusesUnknownTags) {
  ASSERT_TRUE(set_ui_locale("PT-br").has_value());
  EXPECT_EQ(current_ui_locale(), "pt-BR");
  EXPECT_EQ(test::read_file(folder() / "ui-locale.txt"), "pt-BR");
  EXPECT_EQ(accept_language(), "pt-BR, en;q=0.5");
  for (const char* bad : {"pt", "en-US", "en_US", "klingon"}) {
    EXPECT_TRUE(set_ui_locale(bad).has_value());
    EXPECT_EQ(current_ui_locale(), "pt-BR");
  }
  EXPECT_EQ(test::read_file(folder() / "ui-locale.txt"), "pt-BR");
  ASSERT_TRUE(set_ui_locale("en").has_value());
  EXPECT_EQ(accept_language(), "en");
}

TEST_F(UiLocaleTest, SetSucceedsInMemoryWhenFolderCannotResolve) {
  env.unset("APPDATA");
  env.unset("XDG_CONFIG_HOME");
  env.unset("HOME");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(set_ui_locale("fr").has_value());
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(current_ui_locale(), "fr");
}

TEST_F(UiLocaleTest, StoredChoiceWins) {
  // Without a stored choice the system decides: on Linux the messages locale set here; on
  // Windows the system's own list, which a test cannot set.
  env.set("LANG", "de_DE.UTF-8");
  reset();
  load_ui_locale(folder());
  const std::string system = current_ui_locale();
  ASSERT_NE(system, "ja");
  ASSERT_NE(system, "es");
  struct Case {
    std::string content;
    const char* expected;
  } cases[] = {
      {"ja", "ja"},
      {"ja\n", "ja"},
      {"  es\r\n", "es"},
      {"ja" + std::string(31, ' '), system.c_str()},  // 33 bytes: ignored, the system decides
      {"ja" + std::string(30, ' '), "ja"},            // 32 bytes
      {"\xEF\xBB\xBF"
       "ja",
       system.c_str()},  // a byte-order mark is not white space
      {"xx", system.c_str()},
      {"j\xFF", system.c_str()},
  };
  for (const auto& c : cases) {
    reset();
    store(c.content);
    load_ui_locale(folder());
    EXPECT_EQ(current_ui_locale(), c.expected) << c.content;
  }
  reset();
  store("ja");
  load_ui_locale(folder());
  EXPECT_EQ(accept_language(), "ja, en;q=0.5");
}

TEST_F(UiLocaleTest, OverlongAndBlankSystemNamesAreDropped) {
  EXPECT_EQ(normalize_system_language_tags({std::string(35, 'a'), std::string(36, 'b'), " x ", "  "}),
            std::vector<std::string>{std::string(35, 'a')});
}

TEST_F(UiLocaleTest, AppDataFolderIsCreatedAgainWhenDeleted) {
  auto first = app_data_dir();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, folder());
  std::filesystem::remove_all(folder());
  auto again = app_data_dir();
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(std::filesystem::is_directory(folder()));
}

TEST_F(UiLocaleTest, AppDataFolderFailureIsCodedAndLogged) {
  test::write_file(tmp.path() / "roaming", "a file, not a folder");
  testing::internal::CaptureStderr();
  auto r = app_data_dir();
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text(), "CORE_INSTALL_CONFIG_FAILED");
  EXPECT_NE(err.find("core error CORE_INSTALL_CONFIG_FAILED: \""), std::string::npos);
  const std::string log = test::read_file(tmp.path() / "local" / "QUILLMOR" / "Logs" / "launcher.log");
  EXPECT_NE(log.find("os error"), std::string::npos) << log;
}

}  // namespace
}  // namespace qlm::app
