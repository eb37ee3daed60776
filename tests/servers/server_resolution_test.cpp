/*
 * Follows a server id to the game executable it would start, through real files in a temporary
 * folder. The official install comes from gravewind-starter.json or install.json, realms without a
 * folder of their own borrow it, and local servers rely on the path saved in servers.json. The
 * tests write those files, resolve an id or build its list row, and compare the folder, its source
 * and any problem. Others cover storing a folder and the gate that holds changes back while the
 * selected server's game runs or a change is under way.
 */
#include "servers/server_resolution.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "app/path_text.hpp"
#include "framework/json.hpp"
#include "install_config/install_config.hpp"
#include "servers/change_gate.hpp"
#include "servers/local_server_consent.hpp"
#include "servers/server_list_file.hpp"
#include "support/temp_folder.hpp"
#include "support/wine.hpp"

namespace qlm::servers {
namespace {

namespace fs = std::filesystem;

class Resolution : public ::testing::Test {
 protected:
  // The stored folder choice (gravewind-starter.json) as the player's pick leaves it.
  void store_choice(const fs::path& folder) {
    // Dumping the path through the JSON type escapes it, so backslashes or quotes in a folder name
    // keep the file valid.
    test::write_file(
        dir_.path() / "gravewind-starter.json",
        "{\n  \"version\": 1,\n  \"folder\": " + fw::Json(app::path_text(folder)).dump() + "\n}");
  }
  // A game folder with its executable under ROOT/Morrow/Binaries/Win64.
  fs::path game(const std::string& root) {
    const auto exe = install_config::game_exe_in_root(dir_.path() / root);
    fs::create_directories(exe.parent_path());
    test::write_file(exe, "MZ");
    return exe;
  }
  // Dereferences the result unchecked, so it suits input that must succeed; tests of errors call
  // the function itself.
  ServerEntry add(NewServer s) { return *add_server_body(dir_.path(), s); }
  ResolvedServer resolve(std::string_view id) { return *server_with_game_exe_in(dir_.path(), id); }
  ServerView row(std::string_view id) {
    for (auto& v : list_server_views(dir_.path(), consent_))
      if (v.id == id) return v;
    // Records the failure and returns an empty view, so the test goes on and its later checks fail
    // visibly as well.
    ADD_FAILURE() << id;
    return {};
  }
  // Must be declared before consent_, whose callback reads it: members are destroyed in reverse
  // order, so the folder outlives the callback.
  test::TempFolder dir_;
  LocalServerConsent consent_{[this]() -> std::expected<fs::path, app::CodedError> { return dir_.path(); }};
};

TEST_F(Resolution, TheOfficialInstallAndARealmOnIt) {
  // With nothing stored yet, the official server resolves without an error and simply has no
  // executable.
  EXPECT_FALSE(resolve("official").game_exe);
  const auto official = game("official");
  ASSERT_TRUE(install_config::write_install_config_in(dir_.path(), official));
  EXPECT_EQ(test::read_file(dir_.path() / "install.json"),
            "{\n  \"game_exe_path\": " + fw::Json(app::path_text(official)).dump() + "\n}");
  const auto realm = add({ServerKind::ashveil_realm, {}, {}, "ember-hold"});
  auto r = resolve(realm.id);
  // The realm has no folder saved, so it takes the official one, and the source says so.
  EXPECT_EQ(r.folder_source, FolderSource::official);
  EXPECT_EQ(r.game_exe, official);
  auto v = row(realm.id);
  EXPECT_EQ(v.folder, official.string());
  EXPECT_TRUE(v.located);
  EXPECT_TRUE(v.uses_official_feed);
  auto o = resolve("official");
  // The path from install.json is filled into the official entry, whose source is its own rather
  // than borrowed.
  EXPECT_EQ(o.entry.game_exe_path, official.string());
  EXPECT_EQ(o.folder_source, FolderSource::own);
  EXPECT_EQ(server_with_game_exe_in(dir_.path(), "nope").error().text(), "CORE_SERVERS_NOT_IN_LIST");
  // The stored folder choice wins when it is a game folder (executable and a base pak).
  const auto starter = game("starter");
  fs::create_directories(dir_.path() / "starter/Morrow/Content/Paks");
  // The pak makes this count as a game folder; the executable alone is not the whole condition.
  test::write_file(dir_.path() / "starter/Morrow/Content/Paks/Morrow_0-WindowsClient.pak", "pak");
  store_choice(dir_.path() / "starter");
  EXPECT_EQ(install_config::official_game_exe_in(dir_.path()), starter);
  // This folder was never created, so the choice is passed over and install.json decides again.
  store_choice(dir_.path() / "empty");
  EXPECT_EQ(install_config::official_game_exe_in(dir_.path()), official);
}

// Session records carry the server they were played on: the realm's or local server's own id.
TEST_F(Resolution, TheSessionScopeIsTheSelectedServersOwn) {
  EXPECT_EQ(*selected_session_scope(dir_.path()), "official");
  const auto realm = add({ServerKind::ashveil_realm, {}, {}, "ember-hold"});
  // Neither server has a game folder, and the scope does not need one: it follows the selection
  // alone.
  const auto local = add({ServerKind::local, "LAN", "http://127.0.0.1:7777", {}});
  ASSERT_TRUE(select_server_body(dir_.path(), realm.id));
  EXPECT_EQ(*selected_session_scope(dir_.path()), realm.id);
  ASSERT_TRUE(select_server_body(dir_.path(), local.id));
  EXPECT_EQ(*selected_session_scope(dir_.path()), local.id);
}

TEST_F(Resolution, SavedFoldersOfLocalServers) {
  const auto official = game("official");
  ASSERT_TRUE(install_config::write_install_config_in(dir_.path(), official));
  const auto lan = add({ServerKind::local, "LAN", "https://lan.example", {}});
  // Unlike a realm, a local server does not borrow the official install, although one is stored.
  EXPECT_EQ(resolve(lan.id).folder_source, FolderSource::none);
  EXPECT_EQ(row(lan.id).folder, std::nullopt);

  // Writes the path straight into the list and so bypasses the folder rules, which would refuse
  // some of the paths used below.
  auto with_saved = [&](const std::string& text) {
    auto list = load_servers_file_in(dir_.path());
    for (auto& e : list.servers)
      if (e.id == lan.id) e.game_exe_path = text;
    ASSERT_TRUE(save_servers_file(dir_.path(), list));
  };
  const auto own = game("lan");
  const auto other_case = own.parent_path() / "gravewind-win64-SHIPPING.EXE";
  // On disk the file now has the other spelling. The name check ignores case, and the path comes
  // back as it was saved.
  fs::rename(own, other_case);
  with_saved(other_case.string());
  EXPECT_EQ(resolve(lan.id).game_exe, other_case);
  EXPECT_TRUE(row(lan.id).located);

  // A wrong file name withholds the executable and reports a problem, while the row still shows
  // the saved path so that the player can see what is stored.
  with_saved((own.parent_path() / "Other.exe").string());
  auto r = resolve(lan.id);
  EXPECT_FALSE(r.game_exe);
  EXPECT_EQ(r.folder_problem,
            app::CodedError("CORE_INSTALL_SAVED_FILE_NOT_EXE", {{"exe", "Gravewind-Win64-Shipping.exe"}}));
  EXPECT_EQ(row(lan.id).folder, (own.parent_path() / "Other.exe").string());
  EXPECT_FALSE(row(lan.id).located);

  // The official executable in other letters, or a game folder inside the official one.
  std::string upper = official.string();
  // The 8 is the length of "official", the folder name given to game() above.
  upper.replace(upper.find("official"), 8, "OFFICIAL");
  for (const auto& saved :
       {upper, install_config::game_exe_in_root(dir_.path() / "official" / "nested").string()}) {
    with_saved(saved);
    EXPECT_EQ(resolve(lan.id).folder_problem, app::CodedError("CORE_INSTALL_FOLDER_IS_OFFICIAL")) << saved;
  }
  // A saved executable that is gone: no problem, just not located.
  with_saved(install_config::game_exe_in_root(dir_.path() / "gone").string());
  r = resolve(lan.id);
  EXPECT_FALSE(r.folder_problem);
  // The path is still returned, so game_exe alone does not prove that the file exists; located
  // does.
  EXPECT_EQ(r.game_exe, install_config::game_exe_in_root(dir_.path() / "gone"));
  EXPECT_FALSE(row(lan.id).located);
}

TEST_F(Resolution, StoringFolders) {
  const auto official = game("official");
  const auto lan = add({ServerKind::local, "LAN", "https://lan.example", {}});
  // Taken after the add, to show that storing the official folder goes to install.json and leaves
  // the server list alone.
  const auto before =
      fs::exists(dir_.path() / "servers.json") ? test::read_file(dir_.path() / "servers.json") : "";
  ASSERT_TRUE(set_server_game_folder(dir_.path(), "official", official));
  EXPECT_EQ(test::read_file(dir_.path() / "servers.json"), before);
  EXPECT_EQ(install_config::read_install_config(dir_.path()), official.string());
  // Depends on the step before it, which made this path the official folder.
  EXPECT_EQ(set_server_game_folder(dir_.path(), lan.id, official).error().text(),
            "CORE_SERVERS_OFFICIAL_FOLDER_LOCAL");
  const auto own = game("lan");
  ASSERT_TRUE(set_server_game_folder(dir_.path(), lan.id, own));
  EXPECT_EQ(resolve(lan.id).game_exe, own);
  // The rule holds in both directions: the official folder cannot move onto a local server's
  // either.
  EXPECT_EQ(set_server_game_folder(dir_.path(), "official", own).error().text(),
            "CORE_SERVERS_FOLDER_SHARED");

  // The folder step of the install-folder command: refused for the selected server while a game runs.
  ChangeGate gate;
  ASSERT_TRUE(select_server_body(dir_.path(), lan.id));
  const auto second = game("lan2");
  EXPECT_EQ(store_chosen_game_folder(dir_.path(), lan.id, second, gate, [] { return true; }).error().text(),
            "CORE_INSTALL_CLOSE_BEFORE_SERVERS");
  // The refusal came before anything was stored.
  EXPECT_EQ(resolve(lan.id).game_exe, own);
  ASSERT_TRUE(store_chosen_game_folder(dir_.path(), lan.id, second, gate, [] { return false; }));
  EXPECT_EQ(resolve(lan.id).game_exe, second);
  // The gate is free again, so neither the refused nor the finished call kept it.
  EXPECT_TRUE(gate.try_acquire());
}

TEST_F(Resolution, InstallConfigReadsOnlyItsRecord) {
  // An empty record, a null, text that is no JSON and a wrong type all read as no folder, without
  // an error.
  for (const char* text : {"{}", R"({"game_exe_path":null})", "not json", R"({"game_exe_path":7})"}) {
    test::write_file(dir_.path() / "install.json", text);
    EXPECT_FALSE(install_config::read_install_config(dir_.path())) << text;
  }
  test::write_file(dir_.path() / "install.json", R"({"game_exe_path":"C:\\G\\x.exe","other":1})");
  EXPECT_EQ(install_config::read_install_config(dir_.path()), "C:\\G\\x.exe");
}

TEST_F(Resolution, InstallConfigIsNotReadThroughALink) {
  // The record itself is valid, so the link is the reason that nothing is read.
  test::write_file(dir_.path() / "real.json", R"({"game_exe_path":"/x"})");
  QLM_PLANT_LINK(dir_.path() / "real.json", dir_.path() / "install.json", false);
  EXPECT_FALSE(install_config::read_install_config(dir_.path()));
}

TEST_F(Resolution, ContentRootsAndLayout) {
  EXPECT_EQ(server_content_root("/Games/GW/Morrow/Binaries/Win64"), "/games/gw");
  // Case and a trailing slash do not matter, but the Morrow/Binaries/Win64 tail must be complete:
  // without Morrow, or with Win32, there is no root.
  EXPECT_EQ(server_content_root("/Games/GW/MORROW/binaries/WIN64/"), "/games/gw");
  EXPECT_FALSE(server_content_root("/Games/GW/Binaries/Win64"));
  EXPECT_FALSE(server_content_root("/Games/GW/Morrow/Binaries/Win32"));
  EXPECT_EQ(install_config::game_root_from_exe("/x/Morrow/Binaries/Win").error().text(),
            "CORE_GAME_FILES_LAYOUT");
}

TEST_F(Resolution, GuardsConcernTheGameThatWouldStart) {
  std::atomic<bool> running{true};
  auto is_running = [&] { return running.load(); };
  ChangeGate gate;
  const auto realm = add({ServerKind::ashveil_realm, {}, {}, "ember-hold"});
  const auto lan = add({ServerKind::local, "LAN", "https://lan.example", {}});
  ASSERT_TRUE(select_server_body(dir_.path(), realm.id));
  // The realm is selected, so a change to the LAN server succeeds with an empty guard even while a
  // game runs. Callers must not take success to mean that the gate is held.
  auto none = guard_server_change_if_selected(dir_.path(), lan.id, gate, is_running);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  EXPECT_EQ(guard_server_change_if_selected(dir_.path(), realm.id, gate, is_running).error().text(),
            "CORE_INSTALL_CLOSE_BEFORE_SERVERS");
  // The realm plays from the official install, so a change of the official folder concerns it.
  EXPECT_EQ(guard_server_change_if_selected(dir_.path(), "official", gate, is_running).error().text(),
            "CORE_INSTALL_CLOSE_BEFORE_SERVERS");
  // The two refusals must not leave the gate marked as changing.
  EXPECT_FALSE(gate.change_held());
  running = false;
  auto held = guard_server_change_if_selected(dir_.path(), "official", gate, is_running);
  ASSERT_TRUE(held && *held);
  EXPECT_TRUE(gate.change_held());
  EXPECT_FALSE(gate.try_acquire());
  // No game runs now, so this refusal comes from the guard that is already held, and it has a code
  // of its own.
  EXPECT_EQ(acquire_server_change_guard(gate, is_running).error().text(), "CORE_SERVERS_PREPARING_LAUNCH");
  EXPECT_TRUE(gate.change_held());  // the refusal leaves the holder's flag alone
  // Letting go of the guard is what reopens the gate, so a caller has to keep it for the whole
  // change.
  held->reset();
  EXPECT_FALSE(gate.change_held());
  EXPECT_TRUE(gate.try_acquire());
}

}  // namespace
}  // namespace qlm::servers
