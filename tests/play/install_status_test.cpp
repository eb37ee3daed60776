#include "play/install_status.hpp"

#include <gtest/gtest.h>

#include "install/verify/protected_files.hpp"
#include "play_fixture.hpp"
#include "servers/server_list_file.hpp"

namespace qlm::play {
namespace {

namespace fs = std::filesystem;

class InstallStatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install::clear_protected_caches_for_tests();
    game_ = folders_.game();
    exe_ = game_ / "Morrow/Binaries/Win64/Gravewind-Win64-Shipping.exe";
  }
  void runtime_files() {
    test::write_file(exe_.parent_path() / "Ashveil.dll", "runtime");
    test::write_file(exe_.parent_path() / "winmm.dll", "loader");
  }
  std::string json(const InstallStatus& s) { return *app::encode_json(s); }
  test::PlayFolders folders_;
  fs::path game_, exe_;
};

TEST_F(InstallStatusTest, TheOfficialInstall) {
  auto none = server_install_status(std::nullopt);
  ASSERT_TRUE(none);
  EXPECT_EQ(
      json(*none),
      R"({"located":false,"exePath":null,"exeSha256":null,"runtimeRepairRequired":false,"error":null,)"
      R"("targetChangelist":647472,"serverId":"official","serverKind":"official","serverName":"Gravewind: The Ashveil",)"
      R"("playBlockedReason":null,"runtimeManaged":true})");

  folders_.install_config(exe_);
  auto damaged = server_install_status("official");
  ASSERT_TRUE(damaged);
  EXPECT_TRUE(damaged->located);
  EXPECT_EQ(damaged->exe_path, exe_.string());
  EXPECT_TRUE(damaged->runtime_repair_required);
  EXPECT_EQ(damaged->error, "CORE_INSTALL_BINARIES_CORRUPT");
  EXPECT_EQ(damaged->exe_sha256, std::nullopt);

  runtime_files();
  auto good = server_install_status(std::nullopt);
  ASSERT_TRUE(good);
  EXPECT_EQ(good->exe_sha256, install::verify_protected_file(exe_, false).value());
  EXPECT_FALSE(good->runtime_repair_required);
  EXPECT_EQ(good->error, std::nullopt);
  EXPECT_EQ(server_install_status("nope").error().text(), "CORE_SERVERS_NOT_IN_LIST");
}

TEST_F(InstallStatusTest, ALocalServerIsHeldByItsWarningAndItsRuntimeIsNotManaged) {
  const auto lan = servers::add_server_body(folders_.data_dir(),
                                            {servers::ServerKind::local, "LAN", "http://127.0.0.1:3000", {}});
  ASSERT_TRUE(lan);
  ASSERT_TRUE(servers::set_server_game_folder(folders_.data_dir(), lan->id, exe_));
  // Its runtime files are damaged, but a local server's are not checked: only the executable.
  auto s = server_install_status(lan->id);
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->located);
  EXPECT_TRUE(s->exe_sha256);
  EXPECT_FALSE(s->runtime_managed);
  EXPECT_EQ(s->play_blocked_reason, "CORE_SERVERS_WARNING_BEFORE_PLAY");
  EXPECT_EQ(s->server_kind, servers::ServerKind::local);
}

TEST_F(InstallStatusTest, AFolderInPlaceOfTheExecutableIsNotLocated) {
  fs::remove(exe_);
  fs::create_directory(exe_);
  folders_.install_config(exe_);
  auto s = server_install_status(std::nullopt);
  ASSERT_TRUE(s);
  EXPECT_FALSE(s->located);
  EXPECT_EQ(s->exe_path, std::nullopt);
  EXPECT_EQ(s->target_changelist, 647472u);
}

}  // namespace
}  // namespace qlm::play
