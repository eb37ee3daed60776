/*
 * Drives the graphics settings commands through the headless host and checks both the answered
 * view and the files left on disk. The fixture points the application-data folders and the display
 * facts into a temporary folder, while process-wide hooks supply the runtime's capabilities and
 * the game-running flag. A test sets up ini files, facts or capabilities, calls a command, then
 * compares the JSON and the exact file text. Since hooks and flag are shared by the whole binary,
 * they are reset around each test.
 */
#include "commands/graphics_commands.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "app/game_hooks.hpp"
#include "framework/hosted_app.hpp"
#include "game_running_flag.hpp"
#include "launch/graphics/graphics_hooks.hpp"
#include "servers/change_gate.hpp"
#include "support/temp_folder.hpp"

namespace qlm {
namespace {

namespace fs = std::filesystem;
using fw::Json;

// What the stand-in update controller answers, and whether the stand-in play flow says a game runs.
std::mutex g_caps_mutex;
// Guarded by the mutex above, since the hook may be asked from a thread other than the test's. The
// hook returns a copy made under the lock.
std::vector<std::string> g_caps;

// The static initialiser runs once per process, however many tests call this. The hook stays in
// place from then on, so a test changes its answer through set_caps and not by filling the slot
// again.
void fill_slots_once() {
  static const bool filled = [] {
    launch::graphics_hooks().applied_overlay_capabilities.fill([](fw::App&) {
      std::lock_guard lock(g_caps_mutex);
      return g_caps;
    });
    return true;
  }();
  (void)filled;
}

class GraphicsCommands : public ::testing::Test {
 protected:
  // The host is built last, so that the environment, the facts file and the hooks are already in
  // place when it starts.
  void SetUp() override {
    fill_slots_once();
    set_caps({});
    test::game_running_flag() = false;
    env_.set("LOCALAPPDATA", (dir_.path() / "local").string());
    env_.set("APPDATA", (dir_.path() / "roaming").string());
    // The list holds a duplicate mode and one of 640x480, and the primary device is not the
    // adapter the view is expected to name. The first test relies on all three.
    facts(
        R"({"modes":[[1920,1080],[2560,1440],[1920,1080],[640,480]],"current":[2560,1440],)"
        R"("devices":[{"name":"Intel UHD 770","primary":true}],"adapters":["Intel UHD 770","NVIDIA GeForce RTX 4070"]})");
    host_ = std::make_unique<test::HostedApp>(commands::graphics_commands());
  }
  // The binary's other tests find no game running.
  void TearDown() override { test::game_running_flag() = false; }
  void set_caps(std::vector<std::string> caps) {
    std::lock_guard lock(g_caps_mutex);
    g_caps = std::move(caps);
  }
  // Rewrites the same file each time, so a test can change the display between two calls on one
  // host: the view reads the facts afresh.
  void facts(const std::string& json) {
    test::write_file(dir_.path() / "facts.json", json);
    env_.set("QLM_DISPLAY_FACTS", (dir_.path() / "facts.json").string());
  }
  // The path must follow LOCALAPPDATA as set in SetUp, and app_data() must follow APPDATA, or the
  // tests would look at files the commands never touch.
  fs::path folder() { return dir_.path() / "local" / "Morrow" / "Saved" / "Config" / "WindowsClient"; }
  fs::path app_data() { return dir_.path() / "roaming" / "com.quillmor.launcher"; }
  void put(const std::string& name, const std::string& text) {
    fs::create_directories(folder());
    test::write_file(folder() / name, text);
  }
  std::string get(const std::string& name) { return test::read_file(folder() / name); }
  // `change` is raw JSON text placed under the "change" key: {"vsync":true} is sent as
  // {"change":{"vsync":true}}. Malformed or wrongly typed text can be passed on purpose.
  std::pair<int, Json> save(const std::string& change) {
    return host_->call("save_gravewind_graphics_settings", R"({"change":)" + change + "}");
  }

  test::TempFolder dir_;
  test::EnvGuard env_;
  std::unique_ptr<test::HostedApp> host_;
  const std::string user_ = "[/Script/Morrow.MorrowGameUserSettings]\r\n";
};

TEST_F(GraphicsCommands, TheViewShowsTheFilesTheDisplayAndTheRuntime) {
  // Only known names come back, in the view's own order: "hdr" is dropped, "DX12" adds no second
  // entry, and "dx12" is listed before "dlss" although it was given after it.
  set_caps({"dlss", "dx12", "DX12", "hdr"});
  put("GameUserSettings.ini",
      user_ + "LastConfirmedFullscreenMode=2\r\nResolutionSizeX=1920\r\nResolutionSizeY=1080\r\n");
  auto [status, view] = host_->call("gravewind_graphics_settings");
  ASSERT_EQ(status, 200) << view;
  EXPECT_EQ(view["values"]["displayMode"], "windowed");
  EXPECT_EQ(view["values"]["resolution"], Json::parse(R"({"width":1920,"height":1080})"));
  // A setting missing from the files is null in `values`. It is not filled in from `defaults`, so
  // a page can tell "not set" from "set to the default".
  EXPECT_TRUE(view["values"]["vsync"].is_null());
  EXPECT_EQ(view["values"].size(), 28u);
  // The default resolution is the display's current mode, 2560x1440, and not the 1920x1080 in the
  // file.
  EXPECT_EQ(view["defaults"]["resolution"], Json::parse(R"({"width":2560,"height":1440})"));
  EXPECT_TRUE(view["defaults"]["displayMode"].is_null());
  EXPECT_TRUE(view["defaults"]["rhi"].is_null());
  EXPECT_EQ(view["defaults"]["frameRateLimit"], 60);
  EXPECT_EQ(view["defaults"]["upscalerMode"], "auto");
  EXPECT_EQ(view["fileFound"], true);
  // Four modes become two: the repeated 1920x1080 is merged, 640x480 is left out, and the larger
  // mode comes first.
  EXPECT_EQ(view["resolutions"],
            Json::parse(R"([{"width":2560,"height":1440},{"width":1920,"height":1080}])"));
  EXPECT_EQ(view["gpu"], "NVIDIA GeForce RTX 4070");
  EXPECT_EQ(view["capabilities"], Json::parse(R"(["dx12","dlss"])"));
  EXPECT_EQ(view["running"], false);
  EXPECT_EQ(view.size(), 7u);
  // The reply keeps the view's and the record's declared key order.
  auto raw = host_->client().Post("/__qlm/ipc/gravewind_graphics_settings", {{"X-QLM-Token", host_->token()}},
                                  "{}", "application/json");
  // The client's result is empty when the request itself failed, so this must hold before
  // `raw->body` is read.
  ASSERT_TRUE(raw);
  EXPECT_TRUE(raw->body.starts_with(
      R"({"values":{"displayMode":"windowed","resolution":{"width":1920,"height":1080},)"
      R"("vsync":null,"frameRateLimit":null,)"))
      << raw->body;
  EXPECT_NE(raw->body.find(R"("meterPosition":null},"defaults":{"displayMode":null,)"), std::string::npos);
  EXPECT_NE(raw->body.find(R"(,"fileFound":true,"resolutions":[{"width":2560,"height":1440},)"),
            std::string::npos);
  EXPECT_TRUE(raw->body.ends_with(
      R"(,"gpu":"NVIDIA GeForce RTX 4070","capabilities":["dx12","dlss"],"running":false})"))
      << raw->body;

  test::game_running_flag() = true;
  fs::remove(folder() / "GameUserSettings.ini");
  // With the current mode at 640x480 the default resolution is raised to 800x600, and with no
  // adapters in the facts the gpu is null.
  facts(R"({"modes":[],"current":[640,480]})");
  std::tie(status, view) = host_->call("gravewind_graphics_settings");
  EXPECT_EQ(view["running"], true);
  EXPECT_EQ(view["fileFound"], false);
  EXPECT_TRUE(view["gpu"].is_null());
  EXPECT_EQ(view["defaults"]["resolution"], Json::parse(R"({"width":800,"height":600})"));
}

TEST_F(GraphicsCommands, SavingADisplayModeWritesTheKeysAndTheChoice) {
  auto [status, view] = save(R"({"displayMode":"windowed"})");
  ASSERT_EQ(status, 200) << view;
  EXPECT_EQ(view["values"]["displayMode"], "windowed");
  // One choice sets all three mode keys to 2, so that none of them is left disagreeing with the
  // others. The settings file and its section are created when absent.
  EXPECT_EQ(get("GameUserSettings.ini"),
            user_ + "FullscreenMode=2\r\nLastConfirmedFullscreenMode=2\r\nPreferredFullscreenMode=2\r\n");
  EXPECT_EQ(test::read_file(app_data() / "gravewind-video.json"),
            "{\n  \"version\": 1,\n  \"displayMode\": \"windowed\"\n}");
  EXPECT_FALSE(fs::exists(app_data() / "gravewind-dlss.json"));

  // A change that doesn't touch the display mode must leave the stored choice as it was, and one
  // that doesn't touch the upscaler must not create the DLSS file.
  std::tie(status, view) = save(R"({"vsync":true})");
  ASSERT_EQ(status, 200) << view;
  EXPECT_EQ(view["values"]["vsync"], true);
  EXPECT_FALSE(fs::exists(app_data() / "gravewind-dlss.json"));
  EXPECT_EQ(test::read_file(app_data() / "gravewind-video.json"),
            "{\n  \"version\": 1,\n  \"displayMode\": \"windowed\"\n}");
}

TEST_F(GraphicsCommands, FrameGenerationBringsFsr2AndStoresNoDlss) {
  set_caps({"dx12", "fsr2", "framegen"});
  put("AshveilOptions.ini", "[Graphics]\r\nUpscaler=taa\r\nRhi=dx12\r\n");
  // Only frame generation is asked for, yet the upscaler moves from taa to fsr2 and its mode,
  // sharpness and render scale get values as well. The upscaler changed, so the DLSS choice is
  // stored, as false.
  auto [status, view] = save(R"({"frameGen":"fsr3"})");
  ASSERT_EQ(status, 200) << view;
  EXPECT_EQ(view["values"]["upscaler"], "fsr2");
  EXPECT_EQ(view["values"]["frameGen"], "fsr3");
  EXPECT_EQ(view["values"]["upscalerMode"], "auto");
  EXPECT_EQ(view["values"]["sharpness"], 0);
  EXPECT_EQ(view["values"]["renderScale"], 67);
  EXPECT_EQ(test::read_file(app_data() / "gravewind-dlss.json"),
            "{\n  \"version\": 1,\n  \"dlss\": false\n}");
}

TEST_F(GraphicsCommands, ChangesOutsideTheRuntimeOrTheRangesAreRefusedBeforeAnyWrite) {
  // All five are well-formed enough to be read, so they get the settings code and not an "invalid
  // args" text. For instance 1280x1024 is not among the display's modes, and dlss is not among the
  // capabilities, which are empty here.
  for (const char* change : {R"({"rhi":"dx11"})", R"({"frameRateLimit":19})", R"({"brightness":255})",
                             R"({"resolution":[1280,1024]})", R"({"upscaler":"dlss"})"}) {
    auto [status, answer] = save(change);
    EXPECT_EQ(status, 400) << change;
    EXPECT_EQ(answer, "CORE_GAME_VIDEO_INVALID") << change;
  }
  // Even the folder is missing, so the checks ran before anything was created.
  EXPECT_FALSE(fs::exists(folder()));
  // 50.0 is refused for its type although its value is whole: the argument must be written as an
  // integer.
  auto [status, answer] = save(R"({"brightness":50.0})");
  EXPECT_EQ(status, 400);
  EXPECT_TRUE(answer.get<std::string>().starts_with(
      "invalid args `change` for command `save_gravewind_graphics_settings`: invalid type: floating point"))
      << answer;
  std::tie(status, answer) = host_->call("save_gravewind_graphics_settings", "{}");
  EXPECT_EQ(answer,
            "invalid args `change` for command `save_gravewind_graphics_settings`: command "
            "save_gravewind_graphics_settings missing required key change");
  std::tie(status, answer) = save(R"({"vsync":true,"hdr":true})");
  EXPECT_NE(answer.get<std::string>().find("unknown field `hdr`"), std::string::npos) << answer;
}

TEST_F(GraphicsCommands, SaveAndRestoreWaitForNobody) {
  {
    // A launch, or a server change, holds the one gate.
    auto permit = servers::change_gate().try_acquire();
    ASSERT_TRUE(permit);
    for (const char* command : {"save_gravewind_graphics_settings", "restore_gravewind_graphics_settings"}) {
      auto [status, answer] = host_->call(command, R"({"change":{}})");
      EXPECT_EQ(answer, "CORE_LAUNCH_ALREADY_PREPARING") << command;
    }
    auto [status, view] = host_->call("gravewind_graphics_settings");
    EXPECT_EQ(status, 200);  // a read needs no gate
  }
  // The gate is free again here, so the refusal now comes from the running game and carries a
  // different code.
  test::game_running_flag() = true;
  for (const char* command : {"save_gravewind_graphics_settings", "restore_gravewind_graphics_settings"}) {
    auto [status, answer] = host_->call(command, R"({"change":{"vsync":true}})");
    EXPECT_EQ(answer, "CORE_GAME_VIDEO_RUNNING") << command;
  }
  EXPECT_FALSE(fs::exists(folder()));
  EXPECT_FALSE(fs::exists(app_data() / "gravewind-dlss.json"));
  EXPECT_TRUE(servers::change_gate().try_acquire());  // given back on every way out
}

TEST_F(GraphicsCommands, AnEmptyChangeWritesNothingAndAnswersTheView) {
  auto [status, view] = save("{}");
  ASSERT_EQ(status, 200) << view;
  EXPECT_EQ(view["fileFound"], false);
  EXPECT_FALSE(fs::exists(folder() / "GameUserSettings.ini"));
  EXPECT_FALSE(fs::exists(app_data() / "gravewind-video.json"));
  EXPECT_FALSE(fs::exists(app_data() / "gravewind-dlss.json"));
}

TEST_F(GraphicsCommands, RestorePutsTheDefaultsBackAndForgetsDlss) {
  set_caps({"dlss"});
  put("GameUserSettings.ini", user_ + "FullscreenMode=0\r\nFrameRateLimit=144.000000\r\n");
  // This save stores true in the DLSS file, so the false expected after the restore can only come
  // from the restore.
  auto [status, view] = save(R"({"upscaler":"dlss"})");
  ASSERT_EQ(status, 200) << view;
  EXPECT_EQ(test::read_file(app_data() / "gravewind-dlss.json"), "{\n  \"version\": 1,\n  \"dlss\": true\n}");
  // Written in compact form, unlike the launcher's own indented output, so any rewrite of the file
  // by the restore would show in the last comparison.
  test::write_file(app_data() / "gravewind-video.json", R"({"version":1,"displayMode":"fullscreen"})");
  facts(R"({"current":[640,480]})");
  std::tie(status, view) = host_->call("restore_gravewind_graphics_settings");
  ASSERT_EQ(status, 200) << view;
  EXPECT_EQ(view["values"]["upscaler"], "taa");
  EXPECT_EQ(view["values"]["frameRateLimit"], 60);
  // The display mode has no default, so a restore keeps the player's choice, while the frame rate
  // limit goes from 144 back to 60.
  EXPECT_EQ(view["values"]["displayMode"], "fullscreen");
  EXPECT_EQ(view["values"]["resolution"], Json::parse(R"({"width":800,"height":600})"));
  EXPECT_EQ(test::read_file(app_data() / "gravewind-dlss.json"),
            "{\n  \"version\": 1,\n  \"dlss\": false\n}");
  EXPECT_EQ(test::read_file(app_data() / "gravewind-video.json"),
            R"({"version":1,"displayMode":"fullscreen"})");
}

TEST_F(GraphicsCommands, AnUnreadableSettingsFileAnswersTheBareCode) {
  // The length is given because the text contains a zero byte; without it the string would end
  // after two bytes.
  put("GameUserSettings.ini", std::string("\xFE\xFF\x00\x41", 4));
  auto [status, answer] = host_->call("gravewind_graphics_settings");
  EXPECT_EQ(status, 400);
  EXPECT_EQ(answer, "CORE_LAUNCH_SETTINGS_FAILED");
  std::tie(status, answer) = save(R"({"vsync":true})");
  EXPECT_EQ(answer, "CORE_LAUNCH_SETTINGS_FAILED");
  // A file that can't be read is never overwritten: the save fails with the same code and the four
  // bytes stay as they were. The caller sees only the code, and the reason goes to the log.
  EXPECT_EQ(get("GameUserSettings.ini"), std::string("\xFE\xFF\x00\x41", 4));
  const auto log = test::read_file(dir_.path() / "local" / "QUILLMOR" / "Logs" / "launcher.log");
  EXPECT_NE(log.find("not text the hub can keep exactly"), std::string::npos);
}

}  // namespace
}  // namespace qlm
