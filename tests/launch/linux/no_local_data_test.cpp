// The launch without a local data folder, which only a POSIX system can lack (on Windows the
// known folder always names one).
#include <gtest/gtest.h>

#include "launch/graphics/before_play.hpp"
#include "launch/graphics/display_choice.hpp"
#include "launch/settings_fixture.hpp"

namespace qlm::launch {
namespace {

namespace fs = std::filesystem;

TEST(BeforePlayWithoutLocalData, TheLaunchGoesOnAfterTheCoreErrorLine) {
  test::SettingsFolder s;
  fs::create_directories(s.app_data());
  ASSERT_TRUE(save_display_choice(*video_choice_path(), DisplayMode::windowed));
  s.env().unset("LOCALAPPDATA");
  s.env().unset("XDG_DATA_HOME");
  s.env().unset("HOME");
  // Without a local data folder there is no log folder either: the core error line still reaches
  // standard error.
  testing::internal::CaptureStderr();
  apply_display_mode_before_play();
  apply_graphics_api_before_play({Capability::dx12});
  const auto err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("core error CORE_LAUNCH_SETTINGS_FAILED: \"LOCALAPPDATA is not set\""),
            std::string::npos)
      << err;
  EXPECT_FALSE(fs::exists(s.root() / "Morrow"));
}

}  // namespace
}  // namespace qlm::launch
