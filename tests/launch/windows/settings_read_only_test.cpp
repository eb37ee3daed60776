// The Windows form of a settings file the player keeps from changes: its read-only attribute. The
// write fails and the file keeps its bytes and the attribute.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>

#include "launch/game_settings/settings_files.hpp"
#include "launch/settings_fixture.hpp"

namespace qlm::launch {
namespace {

TEST(SettingsFiles, AReadOnlyFileIsKept) {
  test::SettingsFolder s;
  const auto file = s.file(ConfigKind::game_user_settings);
  const std::string before = "[/Script/Morrow.MorrowGameUserSettings]\r\nFullscreenMode=1\r\n";
  s.put("GameUserSettings.ini", before);
  const std::wstring path = s.path("GameUserSettings.ini").wstring();
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(write_settings_text(file, "changed", TextEncoding::utf8).error().text(),
            "CORE_LAUNCH_SETTINGS_FAILED");
  EXPECT_NE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(s.get("GameUserSettings.ini"), before);
  EXPECT_FALSE(s.exists("GameUserSettings.ini.ashveil-tmp"));
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL));
  ASSERT_TRUE(write_settings_text(file, "changed", TextEncoding::utf8));  // writable again: written
  EXPECT_EQ(s.get("GameUserSettings.ini"), "changed");
}

}  // namespace
}  // namespace qlm::launch
