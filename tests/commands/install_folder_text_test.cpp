// A game folder whose name goes beyond ASCII, through the commands: it reaches the disk letter
// for letter and reads back as the same text, on both systems (Windows' paths are UTF-16).
#include "commands/install_commands_app.hpp"

#include <gtest/gtest.h>

namespace qlm {
namespace {

using testing::InstallCommands;
namespace fs = std::filesystem;

std::string utf8_of(const fs::path& path) {
  const auto text = path.u8string();
  return std::string(text.begin(), text.end());
}

TEST_F(InstallCommands, AFolderBeyondAsciiInstallsAndReadsBackAsItsOwnName) {
  const fs::path parent = dir.path() / fs::path(u8"Spiele") / fs::path(u8"Grävewind Ж");
  ASSERT_NO_FATAL_FAILURE(choose_folder_in(parent));
  ASSERT_EQ(call("game_install_start").first, 200);
  EXPECT_EQ(wait_idle()["state"], "done");
  const fs::path exe = install_config::game_exe_in_root(parent / "Gravewind");
  // The very name, not a code page's reading of its bytes, holds the game.
  EXPECT_TRUE(fs::is_regular_file(exe)) << utf8_of(exe);
  EXPECT_EQ(test::read_file(exe),
            test::read_file(test::test_build_files() / "Morrow/Binaries/Win64/Gravewind-Win64-Shipping.exe"));
  EXPECT_EQ(install_config::read_install_config(data()), utf8_of(exe));
  auto [got, status] = call("get_install_status", R"({"serverId":null})");
  ASSERT_EQ(got, 200) << status;
  EXPECT_EQ(status["located"], true) << status;
  EXPECT_EQ(status["exePath"], utf8_of(exe));

  // A repair finds the same files by the same name.
  test::write_file(exe, "damaged");
  ASSERT_EQ(call("game_install_repair").first, 200);
  EXPECT_EQ(wait_idle()["state"], "done");
  EXPECT_EQ(test::read_file(exe),
            test::read_file(test::test_build_files() / "Morrow/Binaries/Win64/Gravewind-Win64-Shipping.exe"));
}

TEST_F(InstallCommands, APickedGameFolderBeyondAsciiIsLocatedByItsOwnName) {
  const auto game = test::install_test_build(dir.path() / fs::path(u8"Élan") / fs::path(u8"Гравевинд"));
  answer_prompts("[" + folder_answer(game / "Morrow") + "]");
  auto [status, picked] = call("pick_install_path", R"({"serverId":null,"ownFolder":null})");
  ASSERT_EQ(status, 200) << picked;
  EXPECT_EQ(picked["located"], true) << picked;
  EXPECT_EQ(picked["exePath"], utf8_of(install_config::game_exe_in_root(game)));
  EXPECT_EQ(install_config::read_install_config(data()), utf8_of(install_config::game_exe_in_root(game)));
}

}  // namespace
}  // namespace qlm
