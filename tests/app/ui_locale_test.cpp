#include "app/ui_locale.hpp"

#include <gtest/gtest.h>

#include "app/app_data_dir.hpp"
#include "support/temp_folder.hpp"

namespace qlm::app {
namespace {

class UiLocaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* v : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) env.unset(v);
        env.set("APPDATA", (tmp.path() / "roaming").string());
        env.set("LOCALAPPDATA", (tmp.path() / "local").string());
        reset();
    }
    void TearDown() override { reset(); }
    static void reset() {
        // Back to the start value without touching a stored file of another test.
        test::EnvGuard e;
        e.unset("APPDATA");
        e.unset("XDG_CONFIG_HOME");
        e.unset("HOME");
        ASSERT_TRUE(set_ui_locale("en").has_value());
    }
    std::filesystem::path folder() const { return tmp.path() / "roaming" / "com.quillmor.launcher"; }
    void store(const std::string& content) {
        std::filesystem::create_directories(folder());
        test::write_file(folder() / "ui-locale.txt", content);
    }
    test::TempFolder tmp;
    test::EnvGuard env;
};

TEST_F(UiLocaleTest, NormalisesTheNineTags) {
    struct Case {
        const char* in;
        const char* tag;
    } cases[] = {
        {"de", "de"}, {" PT-br ", "pt-BR"}, {"JA", "ja"}, {"\xE2\x80\x83ru\n", "ru"}, {"pt", nullptr},
        {"en-US", nullptr}, {"en_US", nullptr}, {"pt_BR", nullptr}, {"", nullptr}, {"zh", nullptr},
        {"\xEF\xBB\xBF" "de", nullptr},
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
    env.set("LANG", "de_DE.UTF-8");
    struct Case {
        std::string content;
        const char* expected;
    } cases[] = {
        {"ja", "ja"},
        {"ja\n", "ja"},
        {"  es\r\n", "es"},
        {"ja" + std::string(31, ' '), "de"},  // 33 bytes: ignored, the system decides
        {"ja" + std::string(30, ' '), "ja"},  // 32 bytes
        {"\xEF\xBB\xBF" "ja", "de"},         // a byte-order mark is not white space
        {"xx", "de"},
        {"j\xFF", "de"},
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
        test::EnvGuard e;
        if (c.language) e.set("LANGUAGE", c.language);
        if (c.lang) e.set("LANG", c.lang);
        load_ui_locale(folder());
        EXPECT_EQ(current_ui_locale(), c.expected) << (c.language ? c.language : "") << " " << (c.lang ? c.lang : "");
    }
}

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
    EXPECT_EQ(r.error().text, "CORE_INSTALL_CONFIG_FAILED");
    EXPECT_NE(err.find("core error CORE_INSTALL_CONFIG_FAILED: \""), std::string::npos);
    const std::string log = test::read_file(tmp.path() / "local" / "QUILLMOR" / "Logs" / "launcher.log");
    EXPECT_NE(log.find("os error"), std::string::npos) << log;
}

}  // namespace
}  // namespace qlm::app
