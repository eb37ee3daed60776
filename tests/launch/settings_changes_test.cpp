/*
 * Follows a graphics change from request to disk: deriving the settings that must move with it,
 * checking it against ranges, display modes and capabilities, then writing the files as one set.
 * The first two steps are pure functions and are tested with case tables; the WriteSets tests use
 * real files and block single writes to reach the failure paths. A write returns the set of files
 * it changed, together with what is needed to undo them, so an empty set means the files already
 * held the wanted text. Restoring the defaults goes through the same kind of set.
 */
#include "launch/game_settings/settings_changes.hpp"

#include <gtest/gtest.h>

#include "launch/settings_fixture.hpp"

namespace qlm::launch {
namespace {

namespace fs = std::filesystem;

// With this list a case cannot be turned down for a missing capability, which leaves the value
// itself to decide.
const CapabilityList kAll{Capability::dx12,    Capability::fsr2,     Capability::dlss,
                          Capability::reflex,  Capability::framegen, Capability::profiles,
                          Capability::sharpen, Capability::perfmeter};

// Builds a Graphics in one expression for the case tables. Fields the setter does not touch stay
// empty, which means not part of the change.
Graphics with(auto setter) {
  Graphics g;
  setter(g);
  return g;
}

TEST(SettingsChanges, DeriveCouplesUpscalerInterfaceRenderScaleAndSharpening) {
  const Graphics taa_1080 = with([](Graphics& g) {
    g.upscaler = Upscaler::taa;
    g.resolution = Resolution{1920, 1080};
  });
  // expected is the change with the derived fields added, not the full settings afterwards: what
  // stays as it is in current, such as the resolution, does not appear in it.
  struct Case {
    std::string name;
    Graphics change, current;
    CapabilityList caps;
    Graphics expected;
  } cases[] = {
      {"frame generation over TAA brings FSR 2 in", with([](Graphics& g) { g.frame_gen = FrameGen::fsr3; }),
       taa_1080, kAll, with([](Graphics& g) {
         g.frame_gen = FrameGen::fsr3;
         g.upscaler = Upscaler::fsr2;
         g.upscaler_mode = UpscalerMode::automatic;
         g.sharpness = 50;
         // No mode was in force, so automatic is filled in. 1920 x 1080 is 2,073,600 pixels,
         // within the first limit of 2,800,000, which gives 67.
         g.render_scale = 67;
       })},
      {"without sharpen the sharpness is 0",
       with([](Graphics& g) { g.frame_gen = FrameGen::fsr3; }),
       taa_1080,
       {Capability::dx12, Capability::fsr2, Capability::framegen},
       with([](Graphics& g) {
         g.frame_gen = FrameGen::fsr3;
         g.upscaler = Upscaler::fsr2;
         g.upscaler_mode = UpscalerMode::automatic;
         // Turning an upscaler on normally brings sharpness 50; a runtime without the sharpen
         // capability gets 0 instead, not an empty field.
         g.sharpness = 0;
         g.render_scale = 67;
       })},
      {"DLSS over DirectX 12 turns DirectX 11 on", with([](Graphics& g) { g.upscaler = Upscaler::dlss; }),
       with([](Graphics& g) {
         g.rhi = Rhi::dx12;
         g.upscaler = Upscaler::fsr2;
         g.upscaler_mode = UpscalerMode::quality;
       }),
       kAll, with([](Graphics& g) {
         g.upscaler = Upscaler::dlss;
         // DLSS does not go with DirectX 12, so the change has to switch the interface too, or the
         // two settings would contradict each other.
         g.rhi = Rhi::dx11;
         g.sharpness = 50;
         g.render_scale = 67;  // the kept mode, quality
       })},
      {"back to TAA gives full render scale and no sharpening",
       with([](Graphics& g) { g.upscaler = Upscaler::taa; }),
       with([](Graphics& g) { g.upscaler = Upscaler::fsr2; }), kAll, with([](Graphics& g) {
         g.upscaler = Upscaler::taa;
         // TAA renders at full scale, so the values an upscaler brought are set back explicitly
         // instead of being left over.
         g.sharpness = 0;
         g.render_scale = 100;
       })},
      {"a mode alone under FSR 2", with([](Graphics& g) { g.upscaler_mode = UpscalerMode::balanced; }),
       with([](Graphics& g) { g.upscaler = Upscaler::fsr2; }), kAll, with([](Graphics& g) {
         g.upscaler_mode = UpscalerMode::balanced;
         // The scale follows the mode only while an upscaler is active. The next case sends the
         // same mode under TAA, and there no scale is added.
         g.render_scale = 58;
       })},
      {"a mode alone under TAA changes nothing else",
       with([](Graphics& g) { g.upscaler_mode = UpscalerMode::balanced; }), taa_1080, kAll,
       with([](Graphics& g) { g.upscaler_mode = UpscalerMode::balanced; })},
      {"automatic at 1440p", with([](Graphics& g) {
         // A new resolution alone can change the scale when the mode is automatic, and current
         // without a mode counts as automatic. 2560 x 1440 is 3,686,400 pixels, between the two
         // limits, so 58.
         g.resolution = Resolution{2560, 1440};
       }),
       with([](Graphics& g) { g.upscaler = Upscaler::dlss; }), kAll, with([](Graphics& g) {
         g.resolution = Resolution{2560, 1440};
         g.render_scale = 58;
       })},
      {"automatic at 4K", with([](Graphics& g) {
         // 3840 x 2160 is 8,294,400 pixels, above the second limit of 5,000,000, so 50.
         g.resolution = Resolution{3840, 2160};
       }),
       with([](Graphics& g) { g.upscaler = Upscaler::fsr2; }), kAll, with([](Graphics& g) {
         g.resolution = Resolution{3840, 2160};
         g.render_scale = 50;
       })},
      {"a given mode and sharpness are kept on an upscaler change", with([](Graphics& g) {
         // Values given in the change win over the defaults of 50 and automatic; only the render
         // scale, 33 for ultra, is still derived.
         g.upscaler = Upscaler::fsr2;
         g.upscaler_mode = UpscalerMode::ultra;
         g.sharpness = 10;
       }),
       taa_1080, kAll, with([](Graphics& g) {
         g.upscaler = Upscaler::fsr2;
         g.upscaler_mode = UpscalerMode::ultra;
         g.sharpness = 10;
         g.render_scale = 33;
       })},
      {"vsync alone", with([](Graphics& g) { g.vsync = true; }), taa_1080, kAll,
       with([](Graphics& g) { g.vsync = true; })},
  };
  for (const auto& c : cases)
    EXPECT_EQ(derive_graphics_change(c.change, c.current, c.caps), c.expected) << c.name;
}

// Fields are judged one by one: a single bad one makes the whole change invalid. Neutral values
// such as TAA, an automatic mode or sharpness 0 pass without any capability, so features can be
// switched off on a runtime that lacks them. Frame rate 0 is valid although it lies outside the
// range that refuses 19 and 501. Frame generation is refused with only two of the capabilities it
// needs.
TEST(SettingsChanges, CheckAppliesRangesModesAndCapabilities) {
  // 1600 x 900 is deliberately not among the detected modes. It passes because it is already in
  // use, even when the list of modes is empty, while any other size needs a detected mode.
  const Graphics current = with([](Graphics& g) { g.resolution = Resolution{1600, 900}; });
  const std::vector<Resolution> modes{{2560, 1440}, {1920, 1080}};
  struct Case {
    std::string name;
    Graphics change;
    CapabilityList caps;
    std::vector<Resolution> modes;
    bool valid;
  } cases[] = {
      {"empty", {}, {}, modes, true},
      {"a detected mode",
       with([](Graphics& g) {
         g.resolution = Resolution{2560, 1440};
       }),
       {},
       modes,
       true},
      {"the current resolution",
       with([](Graphics& g) {
         g.resolution = Resolution{1600, 900};
       }),
       {},
       modes,
       true},
      {"an undetected mode",
       with([](Graphics& g) {
         g.resolution = Resolution{1280, 1024};
       }),
       {},
       modes,
       false},
      {"the current resolution with no modes",
       with([](Graphics& g) {
         g.resolution = Resolution{1600, 900};
       }),
       {},
       {},
       true},
      {"another with no modes",
       with([](Graphics& g) {
         g.resolution = Resolution{1920, 1080};
       }),
       {},
       {},
       false},
      {"frame rate 19", with([](Graphics& g) { g.frame_rate_limit = 19; }), {}, modes, false},
      {"frame rate 0", with([](Graphics& g) { g.frame_rate_limit = 0; }), {}, modes, true},
      {"frame rate 501", with([](Graphics& g) { g.frame_rate_limit = 501; }), {}, modes, false},
      {"brightness 255", with([](Graphics& g) { g.brightness = 255; }), {}, modes, false},
      {"camera distance 99", with([](Graphics& g) { g.camera_distance = 99; }), {}, modes, false},
      {"render scale 24", with([](Graphics& g) { g.render_scale = 24; }), {}, modes, false},
      {"rhi without dx12", with([](Graphics& g) { g.rhi = Rhi::dx11; }), {}, modes, false},
      {"rhi with dx12", with([](Graphics& g) { g.rhi = Rhi::dx12; }), {Capability::dx12}, modes, true},
      {"TAA always", with([](Graphics& g) { g.upscaler = Upscaler::taa; }), {}, modes, true},
      {"DLSS without dlss",
       with([](Graphics& g) { g.upscaler = Upscaler::dlss; }),
       {Capability::fsr2},
       modes,
       false},
      {"a mode needs an upscaler",
       with([](Graphics& g) { g.upscaler_mode = UpscalerMode::quality; }),
       {},
       modes,
       false},
      {"auto needs nothing",
       with([](Graphics& g) { g.upscaler_mode = UpscalerMode::automatic; }),
       {},
       modes,
       true},
      {"sharpness 0 needs nothing", with([](Graphics& g) { g.sharpness = 0; }), {}, modes, true},
      {"sharpness 10 needs sharpen", with([](Graphics& g) { g.sharpness = 10; }), {}, modes, false},
      {"sharpness 101", with([](Graphics& g) { g.sharpness = 101; }), kAll, modes, false},
      {"frame generation needs three",
       with([](Graphics& g) { g.frame_gen = FrameGen::fsr3; }),
       {Capability::framegen, Capability::dx12},
       modes,
       false},
      {"reflex",
       with([](Graphics& g) { g.low_latency = LowLatency::reflex; }),
       {Capability::reflex},
       modes,
       true},
      {"profile ultra without profiles",
       with([](Graphics& g) { g.profile = Profile::ultra; }),
       {},
       modes,
       false},
      {"sharpen filter",
       with([](Graphics& g) { g.sharpen = Sharpen::low; }),
       {Capability::profiles},
       modes,
       false},
      {"meter through perfmeter",
       with([](Graphics& g) { g.perf_meter = PerfMeter::simple; }),
       {Capability::perfmeter},
       modes,
       true},
      {"meter position needs a meter capability",
       with([](Graphics& g) { g.meter_position = MeterPosition::top; }),
       {},
       modes,
       false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(check_graphics_change(c.change, current, c.modes, c.caps), c.valid) << c.name;
}

// Supplies a settings folder and a valid earlier text for GameUserSettings.ini, which the roll
// back tests expect back byte for byte.
class WriteSets : public ::testing::Test {
 protected:
  test::SettingsFolder s;
  const std::string user_before = "[/Script/Morrow.MorrowGameUserSettings]\r\nbUseVSync=False\r\n";
};

TEST_F(WriteSets, CreatesNewFilesInTheirEncodingsAndWritesNothingUnchanged) {
  // One field for each of two files: vsync belongs to GameUserSettings.ini and the upscaler to
  // AshveilOptions.ini, hence a set of two.
  Graphics c;
  c.vsync = true;
  c.upscaler = Upscaler::taa;
  auto set = write_graphics_files(s.files(), c);
  ASSERT_TRUE(set);
  ASSERT_EQ(set->size(), 2u);
  EXPECT_EQ(s.get("GameUserSettings.ini"), "[/Script/Morrow.MorrowGameUserSettings]\r\nbUseVSync=True\r\n");
  // The options file is created as UTF-16LE, unlike the user settings file, which is plain
  // single-byte text here.
  EXPECT_EQ(s.get("AshveilOptions.ini"), test::utf16le("[Graphics]\r\nUpscaler=taa\r\n"));
  auto again = write_graphics_files(s.files(), c);
  ASSERT_TRUE(again);
  // The same change again finds both texts as wanted, so nothing is written and there is nothing
  // to undo.
  EXPECT_TRUE(again->empty());

  Graphics options_only;
  options_only.upscaler = Upscaler::fsr2;
  s.put("GameUserSettings.ini", "not valid \xFF");  // never read for a change of the options alone
  EXPECT_TRUE(write_graphics_files(s.files(), options_only));
}

TEST_F(WriteSets, AFailureMidwayPutsTheEarlierFilesBack) {
  s.put("GameUserSettings.ini", user_before);
  // The options file cannot be written: its temporary sibling is a folder that cannot be cleared.
  fs::create_directories(s.path("AshveilOptions.ini.ashveil-tmp") / "x");
  // The change touches both files. GameUserSettings.ini is written first and succeeds, so the
  // failure at the options file leaves one write to take back.
  Graphics c;
  c.vsync = true;
  c.upscaler = Upscaler::fsr2;
  auto set = write_graphics_files(s.files(), c);
  ASSERT_FALSE(set);
  EXPECT_EQ(set.error().text(), "CORE_LAUNCH_SETTINGS_FAILED");
  EXPECT_EQ(s.get("GameUserSettings.ini"), user_before);
  EXPECT_FALSE(s.exists("AshveilOptions.ini"));

  // A settings file that did not exist before is removed again.
  fs::remove(s.path("GameUserSettings.ini"));
  // Undoing the creation of a file means deleting it; an empty file left behind would not be the
  // earlier state.
  ASSERT_FALSE(write_graphics_files(s.files(), c));
  EXPECT_FALSE(s.exists("GameUserSettings.ini"));
}

TEST_F(WriteSets, ARollBackThatFailsAnswersPartial) {
  s.put("GameUserSettings.ini", user_before);
  fs::create_directories(s.path("AshveilOptions.ini.ashveil-tmp") / "x");
  auto files = s.files();
  // A set built by hand: each entry has the file, its new text and encoding, and the text before
  // the write. nullopt as the earlier text marks a file that did not exist.
  WriteSet set{{files[0], "changed\r\n", TextEncoding::utf8, SettingsText{user_before, TextEncoding::utf8}},
               {files[1], "x", TextEncoding::utf8, std::nullopt}};
  // Makes the first write of the set for real, so the roll back has something to put back.
  ASSERT_TRUE(write_settings_text(files[0], "changed\r\n", TextEncoding::utf8));
  // Putting GameUserSettings.ini back needs its own temporary sibling, which cannot be cleared now.
  const auto blocker = s.path("GameUserSettings.ini.ashveil-tmp");
  fs::create_directories(blocker / "x");
  // The 1 is the number of entries already written; the second was not reached. A failed roll back
  // gets its own code, because the files are now partly changed, which an ordinary failed save
  // does not leave behind.
  EXPECT_EQ(roll_back_settings_writes(set, 1).error().text(), "CORE_GAME_VIDEO_PARTIAL");
  EXPECT_EQ(s.get("GameUserSettings.ini"), "changed\r\n");
  fs::remove_all(blocker);
  // The set stays usable after the failed attempt: once the obstacle is gone, the same set
  // restores the old text.
  EXPECT_TRUE(undo_settings_writes(set));
  EXPECT_EQ(s.get("GameUserSettings.ini"), user_before);
}

TEST_F(WriteSets, RestoreWritesTheDefaultsAndLeavesDisplayModeAndAMissingEngineFileAlone) {
  s.put("GameUserSettings.ini",
        "[/Script/"
        "Morrow.MorrowGameUserSettings]\r\nFullscreenMode=2\r\nbUseVSync=True\r\nFrameRateLimit=144."
        "000000\r\n");
  // Rhi appears twice, so a restore that removed just the first line would leave rhi=dx11 in
  // force.
  s.put("AshveilOptions.ini", test::utf16le("[Graphics]\r\nRhi=dx12\r\nUpscaler=dlss\r\nRhi=dx11\r\n"));
  // The screen is smaller than the lowest resolution accepted, so 640 x 480 is raised to 800 x 600
  // in the written text.
  auto set = restore_graphics_files(s.files(), 640, 480);
  ASSERT_TRUE(set) << set.error().text();
  const auto user = s.get("GameUserSettings.ini");
  // FullscreenMode is not among the defaults and keeps the value it had.
  EXPECT_NE(user.find("FullscreenMode=2\r\n"), std::string::npos);
  EXPECT_NE(user.find("bUseVSync=False\r\n"), std::string::npos);
  EXPECT_NE(user.find("FrameRateLimit=60.000000\r\n"), std::string::npos);
  EXPECT_NE(user.find("ResolutionSizeX=800\r\nResolutionSizeY=600\r\n"), std::string::npos);
  EXPECT_NE(
      user.find("[ScalabilityGroups]\r\nsg.ResolutionQuality=100.000000\r\nsg.ViewDistanceQuality=2\r\n"),
      std::string::npos);
  EXPECT_EQ(
      s.get("AshveilOptions.ini"),
      test::utf16le(
          "[Graphics]\r\nUpscaler=taa\r\nUpscalerMode=auto\r\nFrameGen=off\r\nLowLatency=off\r\n"
          "Profile=default\r\nSharpen=off\r\nPerfMeter=off\r\nMeterPosition=bottom\r\nSharpness=0\r\n"));
  // The engine file would only have a key removed, so a missing one is not created.
  EXPECT_FALSE(s.exists("Engine.ini"));

  s.put("Engine.ini",
        "[/Script/"
        "WindowsTargetPlatform.WindowsTargetSettings]\nDefaultGraphicsRHI=DefaultGraphicsRHI_DX12\nX=1\n");
  ASSERT_TRUE(restore_graphics_files(s.files(), 1920, 1080));
  // Only the DirectX key goes. The unrelated X=1 and the file's bare LF line endings stay as they
  // were.
  EXPECT_EQ(s.get("Engine.ini"), "[/Script/WindowsTargetPlatform.WindowsTargetSettings]\nX=1\n");
  auto nothing = restore_graphics_files(s.files(), 1920, 1080);
  ASSERT_TRUE(nothing);
  EXPECT_TRUE(nothing->empty());
}

TEST_F(WriteSets, ARestoreStopsBeforeWritingWhenAFileCannotBeRead) {
  s.put("GameUserSettings.ini", user_before);
  // A UTF-16LE byte order mark followed by a single byte is half a character, so the text cannot
  // be decoded.
  s.put("Engine.ini", std::string("\xFF\xFE\x41", 3));
  // Engine.ini is the file that fails, yet the other two are untouched: the files must be read
  // before the first write, so that a read error needs no roll back.
  EXPECT_FALSE(restore_graphics_files(s.files(), 1920, 1080));
  EXPECT_EQ(s.get("GameUserSettings.ini"), user_before);
  EXPECT_FALSE(s.exists("AshveilOptions.ini"));
}

TEST(SettingsChanges, RenderScaleOfEachMode) {
  EXPECT_EQ(render_scale_for(UpscalerMode::automatic, 1920 * 1080), 67);
  // Both limits belong to the lower step: exactly 2,800,000 pixels still gives 67 and exactly
  // 5,000,000 still gives 58, and one pixel more moves on.
  EXPECT_EQ(render_scale_for(UpscalerMode::automatic, 2'800'000), 67);
  EXPECT_EQ(render_scale_for(UpscalerMode::automatic, 2'800'001), 58);
  EXPECT_EQ(render_scale_for(UpscalerMode::automatic, 5'000'000), 58);
  EXPECT_EQ(render_scale_for(UpscalerMode::automatic, 5'000'001), 50);
  // A named mode has a fixed scale; the pixel count of 1 shows that the resolution plays no part
  // in it.
  EXPECT_EQ(render_scale_for(UpscalerMode::native, 1), 100);
  EXPECT_EQ(render_scale_for(UpscalerMode::ultra, 1), 33);
  // Width and height are limited separately, without keeping the aspect ratio: 640 is raised to
  // 800 and 9000 is lowered to 4320.
  EXPECT_EQ(limit_resolution(640, 9000), (Resolution{800, 4320}));
}

}  // namespace
}  // namespace qlm::launch
