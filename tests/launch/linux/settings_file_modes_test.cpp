// The settings files' POSIX side: their modes, and a system without a local data folder (on
// Windows the known folder always names one).
#include <gtest/gtest.h>

#include "launch/game_settings/settings_files.hpp"
#include "launch/settings_fixture.hpp"

namespace qlm::launch {
namespace {

namespace fs = std::filesystem;
using test::SettingsFolder;

TEST(SettingsFiles, WithoutALocalDataFolderNoneIsLocated) {
  SettingsFolder s;
  ASSERT_TRUE(game_config_files());
  s.env().unset("LOCALAPPDATA");
  s.env().unset("XDG_DATA_HOME");
  s.env().unset("HOME");
  EXPECT_FALSE(game_config_files());
  EXPECT_FALSE(game_config_paths(ConfigKind::engine));
}

// A settings file the player set read-only cannot be written: the write fails and the file keeps
// its bytes and its mode, for the user's own file in any encoding.
TEST(SettingsFiles, AReadOnlyFileIsKept) {
  SettingsFolder s;
  const auto file = s.file(ConfigKind::game_user_settings);
  for (const auto mode : {fs::perms::owner_read, fs::perms::owner_read | fs::perms::group_write | fs::perms::others_write,
                          fs::perms::none}) {
    s.put("GameUserSettings.ini", "[/Script/Morrow.MorrowGameUserSettings]\r\nFullscreenMode=1\r\n");
    fs::permissions(s.path("GameUserSettings.ini"), mode);
    EXPECT_EQ(write_settings_text(file, "changed", TextEncoding::utf8).error().text, "CORE_LAUNCH_SETTINGS_FAILED");
    EXPECT_EQ(fs::status(s.path("GameUserSettings.ini")).permissions() & fs::perms::all, mode);
    fs::permissions(s.path("GameUserSettings.ini"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(s.get("GameUserSettings.ini"), "[/Script/Morrow.MorrowGameUserSettings]\r\nFullscreenMode=1\r\n");
    EXPECT_FALSE(s.exists("GameUserSettings.ini.ashveil-tmp"));
  }
  EXPECT_NE(s.launcher_log().find("GameUserSettings.ini: Permission denied"), std::string::npos) << s.launcher_log();
  ASSERT_TRUE(write_settings_text(file, "changed", TextEncoding::utf8));  // writable again: written
  EXPECT_EQ(s.get("GameUserSettings.ini"), "changed");
}

TEST(SettingsFiles, AWriteCreatesTheFolderAndKeepsTheFilePermissions) {
  SettingsFolder s;
  const auto file = s.file(ConfigKind::game_user_settings);
  ASSERT_TRUE(write_settings_text(file, "a=1\r\n", TextEncoding::utf8));
  EXPECT_EQ(s.get("GameUserSettings.ini"), "a=1\r\n");
  fs::permissions(s.path("GameUserSettings.ini"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(write_settings_text(file, "a=2\r\n", TextEncoding::utf8));
  EXPECT_EQ(fs::status(s.path("GameUserSettings.ini")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

}  // namespace
}  // namespace qlm::launch
