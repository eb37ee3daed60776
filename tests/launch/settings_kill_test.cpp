// The graphics save and the restore of the defaults in a process of their own, killed (SIGKILL,
// TerminateProcess) at random moments and followed by the next start's recovery: the game's
// settings files and the stored choices are then all as before or all as after, with no
// temporary and no save record left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "launch/settings_fixture.hpp"
#include "support/killable_child.hpp"
#include "support/temp_folder.hpp"
#include "support/wine.hpp"

namespace qlm::launch {
namespace {

namespace fs = std::filesystem;

// Every file a save or a restore may leave, by its place below the trial's folder.
using FileState = std::map<std::string, std::string>;

class SettingsKill : public ::testing::TestWithParam<const char*> {
 protected:
  fs::path trial() const { return temp.path() / "trial"; }
  fs::path config() const { return trial() / "local" / "Morrow" / "Saved" / "Config" / "WindowsClient"; }
  fs::path app_data() const { return trial() / "roaming" / "com.quillmor.launcher"; }

  // Neither a save's change nor the defaults: every file the trials look at changes.
  void make_before() const {
    fs::remove_all(trial());
    fs::create_directories(config());
    fs::create_directories(app_data());
    test::write_file(config() / "GameUserSettings.ini",
                     "[/Script/Morrow.MorrowGameUserSettings]\r\nFullscreenMode=0\r\nbUseVSync=False\r\n"
                     "FrameRateLimit=144.000000\r\nResolutionSizeX=1280\r\nResolutionSizeY=720\r\n");
    test::write_file(config() / "AshveilOptions.ini",
                     test::utf16le("[Graphics]\r\nUpscaler=fsr2\r\nSharpness=30\r\nRhi=dx12\r\n"));
    test::write_file(config() / "Engine.ini",
                     "[/Script/WindowsTargetPlatform.WindowsTargetSettings]\r\n"
                     "DefaultGraphicsRHI=DefaultGraphicsRHI_DX12\r\n");
    test::write_file(app_data() / "gravewind-video.json", R"({"version":1,"displayMode":"fullscreen"})");
    test::write_file(app_data() / "gravewind-dlss.json", R"({"version":1,"dlss":true})");
  }

  // Every plain file in the two folders, with its bytes. An empty temporary of the save record
  // is not counted: a writer killed between making its temporary and taking it leaves one that
  // no sweep can tell from a writer about to take it, and the record's next write clears it.
  FileState state() const {
    FileState out;
    for (const auto& folder : {config(), app_data()}) {
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(folder, ec)) {
        const std::string name = fs::relative(e.path(), trial()).generic_string();
        std::string bytes = test::read_file(e.path());
        if (bytes.empty() && name.find("graphics-save.json.tmp.") != std::string::npos) continue;
        out[name] = std::move(bytes);
      }
    }
    return out;
  }

  test::KillableChildOptions options() const {
    test::KillableChildOptions o;
    o.environment = test::environment_with(
        {"LOCALAPPDATA=" + (trial() / "local").string(), "APPDATA=" + (trial() / "roaming").string()});
    return o;
  }

  // Runs the child to its end; false when it failed or did not end within the bound.
  bool run_whole(const std::string& mode) const {
    test::KillableChild child(QLM_SETTINGS_SAVE_CHILD, {mode}, options());
    if (!child.started()) return false;
    char byte = 0;
    (void)child.read_byte(byte);
    (void)child.read_byte(byte);
    child.close_output();
    const auto end = child.wait_for(std::chrono::seconds(60));
    return end && !end->killed && end->exit_code == 0;
  }

  // Runs the child and kills it `delay` after its work began, unless it ended first.
  void run_and_kill(const std::string& mode, std::chrono::microseconds delay) const {
    test::KillableChild child(QLM_SETTINGS_SAVE_CHILD, {mode}, options());
    ASSERT_TRUE(child.started()) << child.start_failure();
    char byte = 0;
    (void)child.read_byte(byte);
    child.close_output();
    std::this_thread::sleep_for(delay);
    child.kill();
    (void)child.wait();
  }

  // How long the work takes when nobody kills it (the median of a few), and the state it leaves.
  std::chrono::microseconds time_whole(const std::string& mode, FileState& after) const {
    std::vector<std::chrono::microseconds> runs;
    for (int i = 0; i < 5; ++i) {
      make_before();
      test::KillableChild child(QLM_SETTINGS_SAVE_CHILD, {mode}, options());
      EXPECT_TRUE(child.started()) << child.start_failure();
      runs.push_back(test::time_child_work(child));
      const auto end = child.wait_for(std::chrono::seconds(60));
      EXPECT_TRUE(end && !end->killed && end->exit_code == 0) << mode << " did not end well";
      after = state();
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
  }

  test::TempFolder temp;
};

// Which files are as before, as after or neither, and which are there that should not be.
std::string compared(const FileState& left, const FileState& before, const FileState& after) {
  std::string out;
  for (const auto& [name, bytes] : left) {
    const auto b = before.find(name), a = after.find(name);
    out += "\n  " + name + ": " +
           (b != before.end() && b->second == bytes  ? "before"
            : a != after.end() && a->second == bytes ? "after"
            : b == before.end() && a == after.end()  ? "left over"
                                                     : "neither");
  }
  for (const auto& [name, bytes] : after)
    if (!left.contains(name)) out += "\n  " + name + ": missing";
  return out;
}

TEST_P(SettingsKill, RandomKillsLeaveEveryFileBeforeOrAfter) {
  const std::string mode = GetParam();
  make_before();
  const FileState before = state();
  FileState after;
  const auto full = time_whole(mode, after);
  ASSERT_NE(before, after);
  const auto window = full + full / 5;

  std::random_device rd;
  const auto seed = (static_cast<std::uint64_t>(rd()) << 32) | rd();
  std::mt19937_64 rng(seed);
  std::uniform_int_distribution<long long> delay(0, window.count());
  const int trials = test::under_wine() ? 30 : 60;
  for (int t = 0; t < trials; ++t) {
    make_before();
    run_and_kill(mode, std::chrono::microseconds(delay(rng)));
    // Now and then the recovery at the next start is killed too.
    if (std::uniform_int_distribution<int>(0, 3)(rng) == 0)
      run_and_kill("recover", std::chrono::microseconds(delay(rng) / 4));
    ASSERT_TRUE(run_whole("recover")) << "seed " << seed << ", trial " << t;
    const FileState left = state();
    ASSERT_TRUE(left == before || left == after)
        << mode << ": seed " << seed << ", trial " << t << ": the files are neither before nor after"
        << compared(left, before, after);
  }
  // A save after the recovery writes as it would have without the kill.
  make_before();
  ASSERT_TRUE(run_whole(mode));
  EXPECT_EQ(state(), after);
}

INSTANTIATE_TEST_SUITE_P(SaveAndRestore, SettingsKill, ::testing::Values("save", "restore"));

}  // namespace
}  // namespace qlm::launch
