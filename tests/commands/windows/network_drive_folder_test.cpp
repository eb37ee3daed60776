// A folder on a network drive is refused when it is chosen for the install: the game could never
// be started from there. The test run's Wine prefix has N: as a drive of type network
// (scripts/test_windows); elsewhere the case skips.
#include "commands/install_commands_app.hpp"

#include <gtest/gtest.h>
#include <windows.h>

namespace qlm {
namespace {

namespace fs = std::filesystem;
using testing::InstallCommands;

TEST_F(InstallCommands, AFolderOnANetworkDriveIsRefusedWhenChosen) {
  if (GetDriveTypeW(L"N:\\") != DRIVE_REMOTE) GTEST_SKIP() << "no network drive N: here";
  const fs::path network = fs::path(L"N:\\") / ("qlm-" + std::to_string(GetCurrentProcessId()));
  fs::create_directories(network);
  struct Remove {
    fs::path path;
    ~Remove() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  } remove{network};
  fs::create_directories(dir.path() / "Games");
  answer_prompts("[" + folder_answer(dir.path() / "Games") + "," + folder_answer(network) + "]");
  ASSERT_EQ(call("game_install_choose_folder").first, 200);
  EXPECT_EQ(call("game_install_choose_folder"),
            std::make_pair(400, fw::Json("CORE_INSTALL_FOLDER_NOT_LOCAL")));
  EXPECT_EQ(call("game_install_overview").second["defaultFolder"]["gameDir"],
            (dir.path() / "Games" / "Gravewind").string());
  EXPECT_FALSE(fs::exists(network / "Gravewind"));
}

}  // namespace
}  // namespace qlm
