// Game folders: the path rule, the folder check with its links and paks, the stored choice and
// the quiet discovery the first run and the play flow use.
#include "install_config/game_folder.hpp"

#include <gtest/gtest.h>

#include "install/game_build.hpp"
#include "install_config/install_config.hpp"
#include "install_config/starter_choice.hpp"
#include "support/open_access.hpp"
#include "support/portable_paths.hpp"
#include "support/wine.hpp"

namespace qlm::install_config {
namespace {

namespace fs = std::filesystem;

TEST(GameFolderPaths, PlainLocalPaths) {
  EXPECT_TRUE(is_plain_local_path(test::rooted("/games/Gravewind")));
  EXPECT_TRUE(is_plain_local_path(test::rooted("/games/./Gravewind")));
  for (const std::string& bad : std::vector<std::string>{
           "games/Gravewind", "//server/share", test::rooted("/games/../etc"), std::string(1025, 'a')})
    EXPECT_FALSE(is_plain_local_path(bad)) << bad;
  const std::string root = test::rooted("/");
  EXPECT_FALSE(is_plain_local_path(root + std::string(1025 - root.size(), 'a')));
  EXPECT_TRUE(is_plain_local_path(root + std::string(1024 - root.size(), 'a')));
}

class GameFolders : public ::testing::Test {
 protected:
  void SetUp() override { root_ = test::install_test_build(dir_.path() / "Gravewind"); }
  test::TempFolder dir_;
  fs::path root_;
};

TEST_F(GameFolders, TheCheckWantsTheLayoutAndABasePak) {
  EXPECT_EQ(check_game_folder_candidate(root_).kind, FolderCheckKind::trusted);
  // Only a "zzz_" pak: no game; an upper-case base pak counts.
  const auto paks = root_ / "Morrow/Content/Paks";
  fs::rename(paks / "Morrow_0-WindowsClient.pak", paks / "zzz_extra.pak");
  EXPECT_EQ(check_game_folder_candidate(root_).kind, FolderCheckKind::not_game_folder);
  fs::rename(paks / "zzz_extra.pak", paks / "PAKCHUNK0-WINDOWS.PAK");
  EXPECT_EQ(check_game_folder_candidate(root_).kind, FolderCheckKind::trusted);
}

TEST_F(GameFolders, AStarterFileOthersMayWriteIsUntrusted) {
  test::write_file(root_ / "qlm-start.json", "{}");
  EXPECT_EQ(check_game_folder_candidate(root_).kind, FolderCheckKind::trusted);
  if (!test::make_untrusted(root_ / "qlm-start.json")) {
    if (test::under_wine()) GTEST_SKIP() << test::kAccessListNotKept;
    FAIL() << "the starter file could not be opened to others";
  }
  EXPECT_EQ(check_game_folder_candidate(root_).kind, FolderCheckKind::untrusted);
}

TEST_F(GameFolders, ALinkIsFollowedToTheFolderButNeverWithinIt) {
  const auto via = dir_.path() / "via";
  QLM_PLANT_LINK(root_, via, true);
  auto through = check_game_folder_candidate(via);
  EXPECT_EQ(through.kind, FolderCheckKind::trusted);
  EXPECT_EQ(through.folder, root_);  // canonical

  // A Win64 folder that is a link: not a game folder, although the executable is reachable.
  const auto win64 = root_ / "Morrow/Binaries/Win64";
  fs::rename(win64, root_ / "Win64-real");
  QLM_PLANT_LINK(root_ / "Win64-real", win64, true);
  EXPECT_EQ(check_game_folder_candidate(root_).kind, FolderCheckKind::not_game_folder);
  EXPECT_TRUE(fs::exists(game_exe_in_root(root_)));
  fs::remove(win64);
  // Content without the executable: no game folder, but the install views still find it.
  EXPECT_EQ(game_client_problem(root_), "CORE_GAME_FILE_MISSING");
  EXPECT_EQ(check_game_starter_folder(root_), root_);
  EXPECT_EQ(check_game_starter_folder(via), std::nullopt);
}

TEST_F(GameFolders, TheStoredChoice) {
  const auto file = dir_.path() / "gravewind-starter.json";
  EXPECT_TRUE(write_starter_choice(file, root_ / "."));
  EXPECT_EQ(test::read_file(file), "{\n  \"version\": 1,\n  \"folder\": " + test::json_quoted(root_) + "\n}");
  EXPECT_EQ(load_starter_folder_choice(file), root_);
  EXPECT_EQ(stored_starter_folder(dir_.path()).kind, FolderCheckKind::trusted);
  EXPECT_FALSE(write_starter_choice(file, dir_.path()));  // not a game folder: nothing written
  // A stored folder written by hand comes back in its one form.
  test::write_file(file, "{\"version\":1,\"folder\":" + test::json_quoted(root_.string() + "//") + "}");
  EXPECT_EQ(load_starter_folder_choice(file)->native(), root_.native());

  const std::string quoted = test::json_quoted(root_);
  const std::string ok = "{\"version\":1,\"folder\":" + quoted + "}";
  for (const std::string& bad : std::vector<std::string>{"{\"version\":2,\"folder\":" + quoted + "}",
                                                         ok.substr(0, ok.size() - 1) + ",\"extra\":1}",
                                                         std::string("{\"version\":1,\"folder\":\"rel\"}"),
                                                         ok + std::string(4097, ' '), "[1," + quoted + "]"}) {
    test::write_file(file, bad);
    EXPECT_EQ(load_starter_folder_choice(file), std::nullopt) << bad.substr(0, 60);
  }
  // Replacing follows the executable's game folder, or clears the file.
  EXPECT_TRUE(replace_starter_folder_choice(file, game_exe_in_root(root_)));
  EXPECT_EQ(load_starter_folder_choice(file), root_);
  EXPECT_FALSE(replace_starter_folder_choice(file, dir_.path() / "x.exe"));
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(GameFolders, PickingAmongTheLists) {
  const auto other = test::install_test_build(dir_.path() / "Other");
  const auto loose = test::install_test_build(dir_.path() / "Loose");
  if (!test::make_untrusted(loose)) {
    if (test::under_wine()) GTEST_SKIP() << test::kAccessListNotKept;
    FAIL() << "the folder could not be opened to others";
  }
  const FolderCheck none{};
  auto pick = pick_game_folder(none, {dir_.path() / "nothing", loose, root_}, {other}, {});
  EXPECT_EQ(pick.kind, FolderPick::Kind::known);  // a trusted folder later in the list wins
  EXPECT_EQ(pick.folder, root_);
  pick = pick_game_folder(none, {loose}, {other}, {});
  EXPECT_EQ(pick.kind, FolderPick::Kind::needs_fix);  // an untrusted one of an earlier list wins
  EXPECT_EQ(pick.folder, loose);
  pick = pick_game_folder(none, {}, {}, candidate_game_folders({dir_.path()}));
  EXPECT_EQ(pick.kind, FolderPick::Kind::discovered);
  EXPECT_EQ(pick.folder, root_);
  pick = pick_game_folder(check_game_folder_candidate(loose), {root_}, {}, {});
  EXPECT_EQ(pick.kind, FolderPick::Kind::needs_fix);
  EXPECT_TRUE(pick.from_stored_choice);
  EXPECT_EQ(pick_game_folder(none, {}, {}, {}).kind, FolderPick::Kind::no_folder);
  EXPECT_EQ(inspect_starter_folder(game_exe_in_root(root_)),
            (std::vector<fs::path>{root_ / "Morrow/Binaries/Win64", root_}));
  EXPECT_TRUE(inspect_starter_folder(fs::path("relative/x.exe")).empty());
}

TEST_F(GameFolders, ProbingAnEarlierLaunchersStateFile) {
  const auto state = dir_.path() / "state";
  fs::create_directories(state);
  const ExePathReader reader = [](std::string_view bytes) -> std::optional<std::string> {
    return std::string(bytes);
  };
  auto probe = [&](const std::string& content, std::vector<fs::path> roots = {test::rooted("/")}) {
    test::write_file(state / "install.json", content);
    return probe_game_folder(state, roots, "install.json", reader);
  };
  const auto exe = game_exe_in_root(root_);
  EXPECT_EQ(probe(exe.string()), root_);
  // Another case of the name: no such file where names are case-sensitive, the same file where not.
  const auto upper = root_ / "Morrow/Binaries/Win64/GRAVEWIND-WIN64-SHIPPING.EXE";
  EXPECT_EQ(probe(upper.string()), fs::exists(upper) ? std::optional<fs::path>(root_) : std::nullopt);
  EXPECT_EQ(probe(exe.string(), {dir_.path() / "elsewhere"}), std::nullopt);  // not on a given root
  EXPECT_EQ(probe((root_ / "Morrow/Binaries/Game.exe").string()), std::nullopt);
  EXPECT_EQ(probe(""), std::nullopt);
  EXPECT_EQ(probe(std::string(65'537, 'a')), std::nullopt);
}

TEST_F(GameFolders, AnEarlierLaunchersStateFileMayNotBeALink) {
  const auto state = dir_.path() / "state";
  fs::create_directories(state);
  const ExePathReader reader = [](std::string_view bytes) -> std::optional<std::string> {
    return std::string(bytes);
  };
  test::write_file(dir_.path() / "real.json", game_exe_in_root(root_).string());
  QLM_PLANT_LINK(dir_.path() / "real.json", state / "install.json", false);
  EXPECT_EQ(probe_game_folder(state, {test::rooted("/")}, "install.json", reader), std::nullopt);
}

}  // namespace
}  // namespace qlm::install_config
