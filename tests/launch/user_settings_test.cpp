/*
 * Checks both directions between the game's ini text and the optional fields of Graphics. Reading
 * turns text into values and leaves a field empty when its key is absent or its value is refused,
 * so the tests compare against nullopt for both. Writing edits existing text and has to leave
 * everything it does not own as it was, so those tests compare whole files byte for byte. The last
 * test runs the display mode write against a real file in a temporary settings folder.
 */
#include "launch/game_settings/user_settings.hpp"

#include <gtest/gtest.h>

#include "launch/settings_fixture.hpp"

namespace qlm::launch {
namespace {

// Each line passed in must bring its own line ending, or the section header added after it would
// join that line.
Graphics read_user(const std::string& user_section, const std::string& groups = "") {
  Graphics g;
  read_user_settings_text(
      "[/Script/Morrow.MorrowGameUserSettings]\r\n" + user_section + "[ScalabilityGroups]\r\n" + groups, g);
  return g;
}

TEST(UserSettings, ReadsEachKeyByItsRule) {
  // The confirmed mode is asked first, but 3 is no valid mode, so FullscreenMode=1 decides. In the
  // next check the confirmed 2 wins over 0, with the spaces around it ignored.
  EXPECT_EQ(read_user("LastConfirmedFullscreenMode=3\r\nFullscreenMode=1\r\n").display_mode,
            DisplayMode::borderless);
  EXPECT_EQ(read_user("LastConfirmedFullscreenMode= 2 \r\nFullscreenMode=0\r\n").display_mode,
            DisplayMode::windowed);
  EXPECT_EQ(read_user("").display_mode, std::nullopt);
  EXPECT_EQ(read_user("FullscreenMode=01\r\n").display_mode, std::nullopt);

  // A row sets just one of the two member pointers, since the fields differ in width; expected is
  // an int so that one comparison serves both. Ranges apply after rounding: a frame rate of 19.6
  // becomes 20 and passes, 19.4 becomes 19 and is refused, while 0.4 becomes the permitted 0. The
  // other keys are stored in hundredths, and 0.29 * 100 lands just below 29 in double arithmetic,
  // so cutting off the fraction would give 28.
  struct Number {
    std::string line;
    std::optional<std::uint32_t> Graphics::*u32 = nullptr;
    std::optional<std::uint8_t> Graphics::*u8 = nullptr;
    std::optional<int> expected;
  } numbers[] = {
      {"FrameRateLimit=19.6", &Graphics::frame_rate_limit, nullptr, 20},
      {"FrameRateLimit=0.4", &Graphics::frame_rate_limit, nullptr, 0},
      {"FrameRateLimit=60.000000", &Graphics::frame_rate_limit, nullptr, 60},
      {"FrameRateLimit=19.4", &Graphics::frame_rate_limit, nullptr, std::nullopt},
      {"FrameRateLimit=501", &Graphics::frame_rate_limit, nullptr, std::nullopt},
      {"FrameRateLimit=inf", &Graphics::frame_rate_limit, nullptr, std::nullopt},
      {"FrameRateLimit=nan", &Graphics::frame_rate_limit, nullptr, std::nullopt},
      {"FrameRateLimit=1e400", &Graphics::frame_rate_limit, nullptr, std::nullopt},
      {"FrameRateLimit=1.2e2", &Graphics::frame_rate_limit, nullptr, 120},
      {"FrameRateLimit=60fps", &Graphics::frame_rate_limit, nullptr, std::nullopt},
      {"MotionBlurAmount=0.5", nullptr, &Graphics::motion_blur, 50},
      {"MotionBlurAmount=1.2", nullptr, &Graphics::motion_blur, std::nullopt},
      {"MotionBlurAmount=0.005", nullptr, &Graphics::motion_blur, 1},  // halves away from zero
      {"MotionBlurAmount=-0.004", nullptr, &Graphics::motion_blur, 0},
      {"BrightnessGammaNormalized=0.290000", nullptr, &Graphics::brightness, 29},
      {"CameraDistanceScale=1.0", nullptr, &Graphics::camera_distance, 100},
      {"CameraDistanceScale=0.9", nullptr, &Graphics::camera_distance, std::nullopt},
      {"CameraDistanceScale=1.5", nullptr, &Graphics::camera_distance, 150},
  };
  for (const auto& n : numbers) {
    const auto g = read_user(n.line + "\r\n");
    std::optional<int> got;
    // A refused value leaves got empty, which then matches a nullopt expectation.
    if (n.u32 && g.*(n.u32)) got = static_cast<int>(*(g.*(n.u32)));
    if (n.u8 && g.*(n.u8)) got = *(g.*(n.u8));
    EXPECT_EQ(got, n.expected) << n.line;
  }
  // This key already holds a percentage, so it is not multiplied by 100 as the blur amount is.
  EXPECT_EQ(read_user("", "sg.ResolutionQuality=100.000000\r\n").render_scale, 100);
  EXPECT_EQ(read_user("", "sg.ResolutionQuality=0.5\r\n").render_scale, std::nullopt);
  EXPECT_EQ(read_user("", "sg.ShadowQuality=3\r\n").shadows, Level::epic);
  EXPECT_EQ(read_user("", "sg.ShadowQuality=+2\r\n").shadows, Level::high);
  // Levels are read as whole numbers: a plus sign passes, but 3.0 does not, though the same form
  // is fine for a frame rate.
  for (const char* bad : {"3.0", "-1", "5", "", "x"})
    EXPECT_EQ(read_user("", std::string("sg.ShadowQuality=") + bad + "\r\n").shadows, std::nullopt) << bad;
  EXPECT_EQ(read_user("bUseVSync=TRUE\r\n").vsync, true);
  EXPECT_EQ(read_user("bUseVSync=0\r\n").vsync, false);
  EXPECT_EQ(read_user("bUseVSync=yes\r\n").vsync, std::nullopt);
  EXPECT_EQ(read_user("bUseCameraShake=False\r\n").camera_shake, false);
}

TEST(UserSettings, ReadsTheResolutionFromTheFirstValidPair) {
  EXPECT_EQ(
      read_user("ResolutionSizeX=640\r\nResolutionSizeY=480\r\nLastUserConfirmedResolutionSizeX=2560\r\n"
                "LastUserConfirmedResolutionSizeY=1440\r\n")
          .resolution,
      (Resolution{2560, 1440}));
  // A first pair with only one of its keys falls back to the second pair.
  EXPECT_EQ(read_user("ResolutionSizeX=1920\r\nLastUserConfirmedResolutionSizeX=1600\r\n"
                      "LastUserConfirmedResolutionSizeY=900\r\n")
                .resolution,
            (Resolution{1600, 900}));
  EXPECT_EQ(
      read_user("ResolutionSizeX=1920\r\nResolutionSizeY=1080\r\nLastUserConfirmedResolutionSizeX=1280\r\n")
          .resolution,
      (Resolution{1920, 1080}));
  // One bad value spoils its pair: 7681 is one above the widest accepted width and 599 is too low
  // a height. The leftover 1280 and 1080 are not joined into a resolution.
  EXPECT_EQ(
      read_user("ResolutionSizeX=7681\r\nResolutionSizeY=1080\r\nLastUserConfirmedResolutionSizeX=1280\r\n"
                "LastUserConfirmedResolutionSizeY=599\r\n")
          .resolution,
      std::nullopt);
  EXPECT_EQ(read_user("ResolutionSizeX=+7680\r\nResolutionSizeY=4320\r\n").resolution,
            (Resolution{7680, 4320}));
  EXPECT_EQ(read_user("ResolutionSizeX=1920.0\r\nResolutionSizeY=1080\r\n").resolution, std::nullopt);
}

TEST(UserSettings, AMissingFileReadsAsNothingFound) {
  test::SettingsFolder s;
  auto read =
      read_graphics_files(s.file(ConfigKind::game_user_settings), s.file(ConfigKind::ashveil_options));
  // A missing file is a successful read, not an error; callers tell it apart through file_found.
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->file_found);
  EXPECT_EQ(read->values, Graphics{});
}

TEST(UserSettings, WritesTheValueFormsAndKeepsTheRestOfTheFile) {
  Graphics c;
  c.brightness = 50;
  // Zero is a value to write, unlike an empty optional, which leaves its key alone.
  c.frame_rate_limit = 0;
  c.motion_blur = 5;
  c.camera_distance = 125;
  c.vsync = true;
  const std::string text =
      "; "
      "Gravewind\r\n[/Script/"
      "Morrow.MorrowGameUserSettings]\r\nbUseVSync=False\r\nOther=1\r\n\r\n[Keep]\r\nA=B\r\n";
  // A key that exists is changed in place; missing ones go at the end of their section, ahead of
  // the blank line before [Keep].
  EXPECT_EQ(apply_user_settings(text, c),
            "; Gravewind\r\n[/Script/Morrow.MorrowGameUserSettings]\r\nbUseVSync=True\r\nOther=1\r\n"
            "FrameRateLimit=0.000000\r\nMotionBlurAmount=0.050000\r\nBrightnessGammaNormalized=0.500000\r\n"
            "CameraDistanceScale=1.250000\r\n\r\n[Keep]\r\nA=B\r\n");
  EXPECT_EQ(hundredths_text(100), "1.000000");
  EXPECT_EQ(hundredths_text(20), "0.200000");
  EXPECT_EQ(whole_number_text(60), "60.000000");

  Graphics r;
  r.resolution = Resolution{2560, 1440};
  // DesiredScreenHeight is updated because the file has it, yet no matching width key is created,
  // while the two resolution pairs are added when absent. New lines take the file's bare line
  // feed.
  EXPECT_EQ(
      apply_user_settings("[/Script/Morrow.MorrowGameUserSettings]\nDesiredScreenHeight=1\n", r),
      "[/Script/Morrow.MorrowGameUserSettings]\nDesiredScreenHeight=1440\nResolutionSizeX=2560\n"
      "ResolutionSizeY=1440\nLastUserConfirmedResolutionSizeX=2560\nLastUserConfirmedResolutionSizeY=1440\n");

  Graphics shadows;
  shadows.shadows = Level::low;
  shadows.render_scale = 67;
  // The missing section is created after a blank line. Render scale is written as a decimal, the
  // shadow level as a plain index, with low as 0.
  EXPECT_EQ(apply_user_settings("[/Script/Morrow.MorrowGameUserSettings]\nbUseVSync=True\n", shadows),
            "[/Script/Morrow.MorrowGameUserSettings]\nbUseVSync=True\n\n[ScalabilityGroups]\n"
            "sg.ResolutionQuality=67.000000\nsg.ShadowQuality=0\n");
  EXPECT_EQ(apply_user_settings("x", Graphics{}), "x");
}

TEST(UserSettings, DisplayModeWriteCreatesTheFileOnceAndThenWritesNothing) {
  test::SettingsFolder s;
  const auto file = s.file(ConfigKind::game_user_settings);
  // The result tells whether the file was changed: true here, then false below when the same mode
  // is already in place.
  EXPECT_EQ(write_display_mode_ini(file, "2"), true);
  EXPECT_EQ(s.get("GameUserSettings.ini"),
            "[/Script/Morrow.MorrowGameUserSettings]\r\nFullscreenMode=2\r\nLastConfirmedFullscreenMode=2\r\n"
            "PreferredFullscreenMode=2\r\n");
  EXPECT_EQ(write_display_mode_ini(file, "2"), false);
  // An existing UTF-16 file with bare line feeds must keep both its encoding and its line endings,
  // unlike the new file above, which gets CR LF.
  s.put("GameUserSettings.ini", test::utf16le("[/Script/Morrow.MorrowGameUserSettings]\nFullscreenMode=0\n"));
  EXPECT_EQ(write_display_mode_ini(file, "1"), true);
  EXPECT_EQ(s.get("GameUserSettings.ini"),
            test::utf16le(
                "[/Script/Morrow.MorrowGameUserSettings]\nFullscreenMode=1\nLastConfirmedFullscreenMode=1\n"
                "PreferredFullscreenMode=1\n"));
}

}  // namespace
}  // namespace qlm::launch
