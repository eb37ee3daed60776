// Linux's own install folders: with nothing chosen the game goes to the home folder's Games
// folder, without LOCALAPPDATA the launcher's cache folder is the XDG one, which never takes
// the game either, and a folder on a memory volume, where no game is ever started, is refused
// when it is chosen.
#include <gtest/gtest.h>
#include <sys/vfs.h>
#include <unistd.h>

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

// The same volume test the start of a game applies: chosen on a drive the game could never be
// started from, the folder is refused with its own code and the earlier choice stays.
TEST_F(InstallCommands, AFolderOnAMemoryVolumeIsRefusedWhenChosen) {
  struct statfs shm {};
  constexpr long kTmpfsMagic = 0x01021994;
  if (::statfs("/dev/shm", &shm) != 0 || shm.f_type != kTmpfsMagic || ::access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "no writable memory volume at /dev/shm";
  const fs::path memory_root =
      "/dev/shm/qlm-test-" + std::to_string(::getpid()) + "-" + std::to_string(::random());
  fs::create_directories(memory_root);
  struct Remove {
    fs::path path;
    ~Remove() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  } remove{memory_root};
  fs::create_directories(dir.path() / "Games");
  answer_prompts("[" + folder_answer(dir.path() / "Games") + "," + folder_answer(memory_root) + "]");
  ASSERT_EQ(call("game_install_choose_folder").first, 200);
  EXPECT_EQ(call("game_install_choose_folder"),
            std::make_pair(400, fw::Json("CORE_INSTALL_FOLDER_NOT_LOCAL")));
  EXPECT_EQ(call("game_install_overview").second["defaultFolder"]["gameDir"],
            (dir.path() / "Games" / "Gravewind").string());
  EXPECT_FALSE(fs::exists(memory_root / "Gravewind"));
}

}  // namespace
}  // namespace qlm
