// Linux's own install folders: with nothing chosen the game goes to the home folder's Games
// folder, and without LOCALAPPDATA the launcher's cache folder is the XDG one, which never takes
// the game either.
#include <gtest/gtest.h>

#include "commands/install_commands_app.hpp"

namespace qlm {
namespace {

namespace fs = std::filesystem;
using testing::InstallCommands;

TEST_F(InstallCommands, AnUnchosenInstallGoesToTheHomeFoldersGamesFolder) {
  ASSERT_EQ(call("game_install_start").first, 200);
  EXPECT_EQ(wait_idle()["state"], "done");
  EXPECT_EQ(install_config::read_install_config(data()),
            install_config::game_exe_in_root(dir.path() / "home/Games/Gravewind").string());
}

TEST_F(InstallCommands, WithoutLocalAppDataTheXdgCacheFolderIsRefused) {
  env.unset("LOCALAPPDATA");
  env.set("XDG_CACHE_HOME", (dir.path() / "cache").string());
  expect_refused_then_beside({dir.path() / "cache/com.quillmor.launcher/Gravewind"},
                             dir.path() / "roaming/com.quillmor.launcher-games/Gravewind");
}

}  // namespace
}  // namespace qlm
