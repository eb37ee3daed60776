/*
 * Exercises three steps on the options text: parsing it into a Graphics, writing a Graphics back
 * into it, and letting it decide the DefaultGraphicsRHI key of Engine.ini. The first two tests
 * work on plain strings, so the expected text shows exact line endings and key order. The
 * EngineSync tests plant real files in a settings folder, call sync_engine_rhi with a capability
 * list, and compare both its answer and the resulting engine file.
 */
#include "launch/game_settings/options_settings.hpp"

#include <gtest/gtest.h>

#include "launch/settings_fixture.hpp"

namespace qlm::launch {
namespace {

// Starts from an empty Graphics and puts the section header in front, so a value the parser does
// not accept shows up as a field left at nullopt.
Graphics read_opts(const std::string& lines) {
  Graphics g;
  read_options_text("[Graphics]\r\n" + lines, g);
  return g;
}

TEST(OptionsSettings, ReadsWordsIgnoringCaseAndSharpnessAsAByte) {
  EXPECT_EQ(read_opts("Upscaler=FSR2\r\n").upscaler, Upscaler::fsr2);
  // The whole word has to match: case is ignored, but an inner space is not.
  EXPECT_EQ(read_opts("Upscaler=FSR 2\r\n").upscaler, std::nullopt);
  EXPECT_EQ(read_opts("Rhi=DX12\r\n").rhi, Rhi::dx12);
  EXPECT_EQ(read_opts("LowLatency=on\r\n").low_latency, std::nullopt);
  EXPECT_EQ(read_opts("UpscalerMode=Auto\r\n").upscaler_mode, UpscalerMode::automatic);
  // The file's words default and auto are C++ keywords, hence the enumerators standard and
  // automatic.
  EXPECT_EQ(read_opts("Profile=default\r\n").profile, Profile::standard);
  EXPECT_EQ(read_opts("MeterPosition=BottomRight\r\n").meter_position, MeterPosition::bottomright);
  EXPECT_EQ(read_opts("FrameGen=fsr3\r\n").frame_gen, FrameGen::fsr3);
  EXPECT_EQ(read_opts("Sharpness=100\r\n").sharpness, 100);
  EXPECT_EQ(read_opts("Sharpness=+7\r\n").sharpness, 7);
  // 256 would become 0 if it were narrowed to a byte before the range check; the empty value must
  // not read as 0 either.
  for (const char* bad : {"101", "50.0", "-1", "256", ""})
    EXPECT_EQ(read_opts(std::string("Sharpness=") + bad + "\r\n").sharpness, std::nullopt) << bad;
  EXPECT_EQ(read_opts(""), Graphics{});
}

TEST(OptionsSettings, WritesOnlyThePresentFieldsInTableOrder) {
  // Sharpness is set first on purpose: the output still has Upscaler before it.
  Graphics c;
  c.sharpness = 50;
  c.upscaler = Upscaler::fsr2;
  EXPECT_EQ(apply_options("", c), "[Graphics]\r\nUpscaler=fsr2\r\nSharpness=50\r\n");
  // A new section takes the line ending the text already uses, here a bare LF, and is set off by a
  // blank line. Empty text, as above, gets CRLF.
  EXPECT_EQ(apply_options("[Other]\nx=1\n", c), "[Other]\nx=1\n\n[Graphics]\nUpscaler=fsr2\nSharpness=50\n");
  Graphics none;
  // vsync has no key in the options text, so not even an empty [Graphics] header may be added.
  none.vsync = true;
  EXPECT_EQ(apply_options("unchanged", none), "unchanged");
  EXPECT_EQ(set_engine_rhi("", Rhi::dx11),
            "[/Script/"
            "WindowsTargetPlatform.WindowsTargetSettings]\r\nDefaultGraphicsRHI=DefaultGraphicsRHI_DX11\r\n");
}

class EngineSync : public ::testing::Test {
 protected:
  void options(const std::string& lines) {
    s.put("AshveilOptions.ini", test::utf16le("[Graphics]\r\n" + lines));
  }
  // The marker keeps a missing Engine.ini apart from an empty one.
  std::string engine_text() { return s.exists("Engine.ini") ? s.get("Engine.ini") : "<missing>"; }
  test::SettingsFolder s;
  const CapabilityList dx12{Capability::dx12};
  const std::string engine_section = "[/Script/WindowsTargetPlatform.WindowsTargetSettings]\r\n";
};

TEST_F(EngineSync, DlssForcesDirectX11OnARuntimeWithDirectX12) {
  options("Upscaler=dlss\r\nRhi=dx12\r\n");
  EXPECT_EQ(*sync_engine_rhi(s.files(), dx12), Rhi::dx11);
  EXPECT_EQ(engine_text(), engine_section + "DefaultGraphicsRHI=DefaultGraphicsRHI_DX11\r\n");
}

TEST_F(EngineSync, NoRhiRemovesTheKeyAndNeverCreatesTheFile) {
  options("Upscaler=taa\r\n");
  EXPECT_EQ(*sync_engine_rhi(s.files(), dx12), std::nullopt);
  EXPECT_EQ(engine_text(), "<missing>");
  s.put("Engine.ini", engine_section + "DefaultGraphicsRHI=DefaultGraphicsRHI_DX12\r\nOther=1\r\n");
  EXPECT_EQ(*sync_engine_rhi(s.files(), dx12), std::nullopt);
  EXPECT_EQ(engine_text(), engine_section + "Other=1\r\n");
}

TEST_F(EngineSync, DirectX12IsWrittenWhenTheOptionsAskForIt) {
  options("Rhi=dx12\r\n");
  EXPECT_EQ(*sync_engine_rhi(s.files(), dx12), Rhi::dx12);
  EXPECT_EQ(engine_text(), engine_section + "DefaultGraphicsRHI=DefaultGraphicsRHI_DX12\r\n");
  EXPECT_EQ(*sync_engine_rhi(s.files(), dx12), Rhi::dx12);  // answered again when nothing changes
}

TEST_F(EngineSync, WithoutDirectX12OnlyAStaleDirectX12KeyGoes) {
  options("");
  // The odd case and the spaces around the value check that a stale key is recognised by its
  // trimmed, case-blind value.
  s.put("Engine.ini", engine_section + "DefaultGraphicsRHI= defaultgraphicsrhi_dx12 \r\n");
  EXPECT_EQ(*sync_engine_rhi(s.files(), {}), std::nullopt);
  EXPECT_EQ(engine_text(), engine_section);
  // When the options do ask for DirectX 12, the same key stays, although the answer is still
  // nullopt because the runtime lacks it.
  options("Rhi=dx12\r\n");
  s.put("Engine.ini", engine_section + "DefaultGraphicsRHI=DefaultGraphicsRHI_DX12\r\n");
  EXPECT_EQ(*sync_engine_rhi(s.files(), {}), std::nullopt);
  EXPECT_EQ(engine_text(), engine_section + "DefaultGraphicsRHI=DefaultGraphicsRHI_DX12\r\n");
  s.put("Engine.ini", "");
  std::filesystem::remove(s.path("Engine.ini"));
  options("");
  EXPECT_EQ(*sync_engine_rhi(s.files(), {}), std::nullopt);
  EXPECT_EQ(engine_text(), "<missing>");
}

TEST_F(EngineSync, AnUnreadableOptionsFileFails) {
  // These two bytes are the UTF-16 big-endian byte order mark; the explicit length gives the
  // string exactly both of them.
  s.put("AshveilOptions.ini", std::string("\xFE\xFF", 2));
  EXPECT_EQ(sync_engine_rhi(s.files(), dx12).error().text(), "CORE_LAUNCH_SETTINGS_FAILED");
}

}  // namespace
}  // namespace qlm::launch
