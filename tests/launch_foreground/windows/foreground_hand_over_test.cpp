// Windows: the foreground hand-over of a directly started game. The "game" is the process
// tests' helper program, started suspended as the game is; once resumed it opens its windows,
// and the hand-over must pick its main window and minimise the launcher's.
// The hosted application's HTTP header brings winsock2.h, which must come before windows.h.
#include "framework/hosted_app.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_thread_call.hpp"
#include "launch/foreground/foreground.hpp"
#include "support/eventually.hpp"
#include "support/temp_folder.hpp"
#include "support/build_path.hpp"

namespace qlm::launch {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<HWND> windows_in(const fs::path& record) {
  std::vector<HWND> out;
  std::istringstream lines(read_text(record));
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) out.push_back(reinterpret_cast<HWND>(std::stoull(line)));
  return out;
}

class SuspendedGame {
 public:
  explicit SuspendedGame(const std::wstring& arguments) {
    const std::wstring program = fs::absolute(test::build_path(QLM_WIN_CHILD_HELPER)).native();
    std::wstring line = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    started_ = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                              nullptr, nullptr, &startup, &info_);
  }
  ~SuspendedGame() {
    if (!started_) return;
    TerminateProcess(info_.hProcess, 1);
    WaitForSingleObject(info_.hProcess, 10000);
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
  }
  bool started() const { return started_; }
  platform::NativeFile process() const { return reinterpret_cast<platform::NativeFile>(info_.hProcess); }
  std::uint32_t pid() const { return info_.dwProcessId; }
  void resume() { ResumeThread(info_.hThread); }
  bool ended_within(DWORD ms) { return WaitForSingleObject(info_.hProcess, ms) == WAIT_OBJECT_0; }

 private:
  bool started_ = false;
  PROCESS_INFORMATION info_{};
};

struct HandOverFixture : ::testing::Test {
  test::TempFolder dir;
  test::EnvGuard env;
  fs::path windows_record = dir.path() / "windows.txt";
  fs::path exit_log = dir.path() / "local" / "QUILLMOR" / "Logs" / "launcher-exit.log";
  void SetUp() override {
    env.set("LOCALAPPDATA", (dir.path() / "local").string());
    env.set("APPDATA", (dir.path() / "roaming").string());
    env.set("QLM_CHILD_WINDOWS", windows_record.string());
  }
};

TEST_F(HandOverFixture, TheGamesMainWindowComesToTheFrontAndTheLauncherGivesItsWindowBackAfter) {
  test::HostedApp host({});
  auto main = host.main_window();
  ASSERT_TRUE(main);
  launcher_minimised_for_game().store(true);  // a record left from an earlier game
  // A splash too small for a main window and a tool window come first; neither is the game's.
  SuspendedGame game(
      L"--window=UnrealWindow:300x150 --window=UnrealWindow:800x600:tool "
      L"--window=UnrealWindow:800x600 --pump=2500");
  ASSERT_TRUE(game.started());
  hand_over_foreground(&host.app(), game.process(), game.pid());
  EXPECT_FALSE(launcher_minimised_for_game().load());
  game.resume();

  ASSERT_TRUE(test::eventually([&] { return launcher_minimised_for_game().load(); }))
      << read_text(exit_log) << read_text(windows_record);
  EXPECT_TRUE(main->state().minimized);
  const auto shown = windows_in(windows_record);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(GetForegroundWindow(), shown[2]);
  // The hand-over writes its line just after it records the minimising.
  EXPECT_TRUE(test::eventually([&] {
    return read_text(exit_log).find("game window shown: foreground=true launcherMinimized=true") !=
           std::string::npos;
  })) << read_text(exit_log);

  ASSERT_TRUE(game.ended_within(20000));
  restore_launcher_after_game(&host.app());
  ASSERT_TRUE(app::run_on_main(host.app(), [] { return true; }));
  EXPECT_FALSE(main->state().minimized);
  EXPECT_FALSE(launcher_minimised_for_game().load());
}

TEST_F(HandOverFixture, AGameThatEndsBeforeAnyMainWindowLeavesTheLauncherAsItIs) {
  test::HostedApp host({});
  auto main = host.main_window();
  ASSERT_TRUE(main);
  SuspendedGame game(L"--window=UnrealWindow:200x100 --pump=300 --exit=3");
  ASSERT_TRUE(game.started());
  hand_over_foreground(&host.app(), game.process(), game.pid());
  game.resume();
  ASSERT_TRUE(game.ended_within(20000));
  Sleep(300);  // the hand-over's pump sees the end too
  EXPECT_FALSE(launcher_minimised_for_game().load());
  EXPECT_FALSE(main->state().minimized);
  EXPECT_EQ(read_text(exit_log).find("game window shown"), std::string::npos);
}

}  // namespace
}  // namespace qlm::launch
