#include "launch/graphics/before_play.hpp"

#include <gtest/gtest.h>

#include "launch/graphics/display_choice.hpp"
#include "launch/settings_fixture.hpp"

namespace qlm::launch {
namespace {

namespace fs = std::filesystem;

class BeforePlay : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(s.app_data()); }
  int count(const std::string& needle) {
    const auto log = s.launcher_log();
    int n = 0;
    for (auto p = log.find(needle); p != std::string::npos; p = log.find(needle, p + 1)) ++n;
    return n;
  }
  test::SettingsFolder s;
  const std::string user = "[/Script/Morrow.MorrowGameUserSettings]\r\n";
};

TEST_F(BeforePlay, WithoutAStoredChoiceNothingIsTouchedOrLogged) {
  apply_display_mode_before_play();
  EXPECT_FALSE(s.exists("GameUserSettings.ini"));
  EXPECT_EQ(count("play: "), 0);
}

TEST_F(BeforePlay, TheStoredModeIsWrittenOnlyWhenItDiffers) {
  ASSERT_TRUE(save_display_choice(*video_choice_path(), DisplayMode::windowed));
  s.put("GameUserSettings.ini",
        user + "FullscreenMode=2\r\nLastConfirmedFullscreenMode=2\r\nPreferredFullscreenMode=2\r\n");
  apply_display_mode_before_play();
  EXPECT_EQ(count("play: "), 0);
  s.put("GameUserSettings.ini",
        user + "FullscreenMode=0\r\nLastConfirmedFullscreenMode=0\r\nPreferredFullscreenMode=0\r\n");
  apply_display_mode_before_play();
  EXPECT_EQ(s.get("GameUserSettings.ini"),
            user + "FullscreenMode=2\r\nLastConfirmedFullscreenMode=2\r\nPreferredFullscreenMode=2\r\n");
  EXPECT_EQ(count("play: display mode written"), 1);
}

TEST_F(BeforePlay, AFileThatCannotBeWrittenIsLoggedAndTheLaunchGoesOn) {
  ASSERT_TRUE(save_display_choice(*video_choice_path(), DisplayMode::fullscreen));
  s.put("GameUserSettings.ini", std::string("\xFE\xFF", 2));
  apply_display_mode_before_play();
  EXPECT_EQ(count("play: display mode not written, launching anyway"), 1);
  EXPECT_EQ(s.get("GameUserSettings.ini"), std::string("\xFE\xFF", 2));
}

TEST_F(BeforePlay, GraphicsInterfaceLinesFollowTheRuntime) {
  // A runtime without dx12 and no Engine.ini: nothing written or logged.
  apply_graphics_api_before_play({});
  EXPECT_FALSE(s.exists("Engine.ini"));
  EXPECT_EQ(count("play: "), 0);
  // With dx12 and the options asking for it, the line comes on every launch.
  s.put("AshveilOptions.ini", test::utf16le("[Graphics]\r\nRhi=dx12\r\n"));
  apply_graphics_api_before_play({Capability::dx12});
  apply_graphics_api_before_play({Capability::dx12});
  EXPECT_NE(s.get("Engine.ini").find("DefaultGraphicsRHI=DefaultGraphicsRHI_DX12"), std::string::npos);
  EXPECT_EQ(count("play: graphics API dx12"), 2);
  s.put("AshveilOptions.ini", std::string("\xFF\xFE\x41", 3));
  apply_graphics_api_before_play({Capability::dx12});
  EXPECT_EQ(count("play: graphics API not written, launching anyway"), 1);
}

}  // namespace
}  // namespace qlm::launch
