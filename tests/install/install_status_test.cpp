// The install status of a server over real files: the official install, a local server with
// and without its warning accepted, a saved location that is refused, and the base install.
#include "install/install_status.hpp"

#include <gtest/gtest.h>

#include "install/config/install_config.hpp"
#include "install/game_build.hpp"
#include "install/verify/protected_files.hpp"
#include "servers/server_list_file.hpp"

namespace qlm::install {
namespace {

namespace fs = std::filesystem;

// The data folder is new for each case, but the protected-file caches belong to the process and
// outlive the fixture, so SetUp empties them before a digest is asked for.
class InstallStatusOfServers : public ::testing::Test {
 protected:
  void SetUp() override {
    clear_protected_caches_for_tests();
    fs::create_directories(data_);
  }
  servers::ServerEntry add(servers::NewServer s) { return *servers::add_server_body(data_, s); }
  // Rewrites the whole server list with one entry's path changed. The path is stored as given,
  // with no check, which lets a case save a location that the status must then refuse.
  void save_exe(const std::string& id, const std::string& exe) {
    auto list = servers::load_servers_file_in(data_);
    for (auto& e : list.servers)
      if (e.id == id) e.game_exe_path = exe;
    ASSERT_TRUE(servers::save_servers_file(data_, list));
  }
  InstallStatus status(std::optional<std::string_view> id) { return *server_install_status(data_, id, consent_); }
  static std::string entry_sha(const fs::path& game) { return *verify_protected_file(game_exe_in_root(game), false); }

  // Declaration order matters here: data_ is built from dir_, so dir_ has to come first. The
  // consent callback reads data_ only when it is called.
  test::TempFolder dir_;
  fs::path data_ = dir_.path() / "data";
  servers::LocalServerConsent consent_{[this]() -> std::expected<fs::path, app::CodedError> { return data_; }};
};

// The official server goes through three states: no saved location, a saved build without its
// runtime files, and a complete one. A status is a snapshot, so it is asked for again after each
// change on disk.
TEST_F(InstallStatusOfServers, OfficialAndLocalServers) {
  auto s = status(std::nullopt);
  EXPECT_FALSE(s.located);
  EXPECT_EQ(s.exe_path, std::nullopt);
  EXPECT_EQ(s.server_id, "official");
  EXPECT_TRUE(s.runtime_managed);

  const auto game = test::install_test_build(dir_.path() / "Gravewind");
  const auto bin = test::binaries_of(game);
  ASSERT_TRUE(write_install_config_in(data_, game_exe_in_root(game)));
  s = status("official");
  EXPECT_TRUE(s.located);
  // The saved executable is found, yet the two runtime libraries are not there. The status then
  // carries the error and leaves the digest empty instead of hashing the executable.
  EXPECT_TRUE(s.runtime_repair_required);
  EXPECT_EQ(s.error, "CORE_INSTALL_BINARIES_CORRUPT");
  EXPECT_EQ(s.exe_sha256, std::nullopt);
  test::write_file(bin / "Ashveil.dll", "runtime");
  test::write_file(bin / "winmm.dll", "proxy");
  s = status("official");
  EXPECT_FALSE(s.runtime_repair_required);
  EXPECT_EQ(s.exe_sha256, entry_sha(game));
  EXPECT_EQ(s.error, std::nullopt);

  // A local server with its own install: the runtime is not checked, the warning blocks play.
  const auto lan_game = test::install_test_build(dir_.path() / "Lan");
  const auto lan = add({servers::ServerKind::local, "LAN", "https://lan.example", {}});
  save_exe(lan.id, game_exe_in_root(lan_game).string());
  s = status(lan.id);
  EXPECT_TRUE(s.located);
  EXPECT_FALSE(s.runtime_managed);
  EXPECT_FALSE(s.runtime_repair_required);
  EXPECT_TRUE(s.exe_sha256);
  EXPECT_EQ(s.play_blocked_reason, "CORE_SERVERS_WARNING_BEFORE_PLAY");
  // The same consent_ object goes into each status call, so the acknowledgement shows in the next
  // one, with nothing else changed.
  ASSERT_TRUE(consent_.acknowledge(lan.id, false));
  EXPECT_EQ(status(lan.id).play_blocked_reason, std::nullopt);

  // A saved location that is refused is reported with the saved text.
  save_exe(lan.id, (lan_game / "Other.exe").string());
  s = status(lan.id);
  EXPECT_TRUE(s.located);
  EXPECT_EQ(s.exe_path, (lan_game / "Other.exe").string());
  EXPECT_EQ(s.error, R"(CORE_INSTALL_SAVED_FILE_NOT_EXE {"exe":"Gravewind-Win64-Shipping.exe"})");
  // An unknown id fails the whole call rather than filling the status's error field. The call is
  // made directly because the status() helper dereferences its result.
  EXPECT_EQ(server_install_status(data_, "nope", consent_).error().text, "CORE_SERVERS_NOT_IN_LIST");
}

TEST_F(InstallStatusOfServers, ARealmWhoseExecutableIsAFolder) {
  const auto realm = add({servers::ServerKind::ashveil_realm, {}, {}, "ember-hold"});
  // The folder bears the exact executable name, so the name check that refused Other.exe cannot be
  // what turns it down. Here the saved path is dropped and the server counts as not located, while
  // the target changelist is still answered.
  fs::create_directories(dir_.path() / "x/Gravewind-Win64-Shipping.exe");
  save_exe(realm.id, (dir_.path() / "x/Gravewind-Win64-Shipping.exe").string());
  auto s = status(realm.id);
  EXPECT_FALSE(s.located);
  EXPECT_EQ(s.exe_path, std::nullopt);
  EXPECT_EQ(s.target_changelist, 647472u);
  EXPECT_TRUE(s.runtime_managed);
}

}  // namespace
}  // namespace qlm::install
