// The play flow's folder step against real folders, with the prompts answered by script.
#include "play/game_folder_resolution.hpp"

#include <gtest/gtest.h>

#include "app/log_writer.hpp"
#include "folder_resolution_fixture.hpp"
#include "play/folder_fix_flow.hpp"
#include "play/gravewind_starter.hpp"
#include "platform/process_facts.hpp"
#include "support/wine.hpp"

namespace qlm::play {
namespace {

namespace fs = std::filesystem;

TEST_F(FolderResolution, AStoredTrustedChoiceIsUsedWithoutAQuestion) {
  const auto game = folders_.game();
  folders_.stored_choice(game);
  const auto r = resolve("[]");
  EXPECT_EQ(folder_of(r), game);
  EXPECT_EQ(r->at("gravewind").pins.size(), 3u);  // nothing applied: the built-in pins
  EXPECT_TRUE(prompts().empty());
  EXPECT_EQ(launch::resolve_game_folder(), game);
  EXPECT_EQ(adapter_game_folder(play_adapter_table()), game);
}

TEST_F(FolderResolution, TheInstallConfigurationsFolderIsStoredWithoutAsking) {
  const auto game = folders_.game();
  folders_.install_config(game / "Morrow/Binaries/Win64/Gravewind-Win64-Shipping.exe");
  folders_.applied(game, std::make_pair(std::string(64, 'd'), 42));
  const auto r = resolve("[]");
  EXPECT_EQ(folder_of(r), game);
  EXPECT_EQ(r->at("gravewind").pins, (std::vector<launch::StarterPin>{{std::string(64, 'd'), 42}}));
  EXPECT_EQ(stored(), game);
  EXPECT_TRUE(prompts().empty());
}

TEST_F(FolderResolution, AKnownBrokenClientEndsTheSearchBeforeAnyDialog) {
  const auto game = folders_.game();
  fs::remove(game / "Morrow/Binaries/Win64/Gravewind-Win64-Shipping.exe");
  folders_.stored_choice(game);
  EXPECT_EQ(resolve("[]"), std::unexpected(std::string("CORE_GAME_FILE_MISSING")));
  EXPECT_TRUE(prompts().empty());
  const auto log = test::read_file(*app::log_folder() / "launcher.log");
  EXPECT_NE(log.find("play: the known Gravewind folder's game client is unusable (CORE_GAME_FILE_MISSING)"),
            std::string::npos);
}

TEST_F(FolderResolution, ThePickerFindsTheGameFolderNearWhatWasPicked) {
  const auto game = folders_.game("Games/Gravewind");
  struct Case {
    const char* name;
    fs::path picked;
  } cases[] = {
      {"the folder holding Gravewind", folders_.temp() / "Games"},
      {"a folder inside the game", game / "Morrow/Binaries"},
      {"the game folder", game},
  };
  for (const auto& c : cases) {
    fs::remove(folders_.data_dir() / "gravewind-starter.json");
    const auto r = resolve("[" + pick(c.picked) + "]");
    EXPECT_EQ(folder_of(r), game) << c.name;
    EXPECT_EQ(stored(), game) << c.name;
    EXPECT_EQ(prompts(), std::vector<std::string>{kPickerTitle}) << c.name;
  }
  fs::remove(folders_.data_dir() / "gravewind-starter.json");
  fs::create_directories(folders_.temp() / "empty");
  EXPECT_EQ(resolve("[" + pick(folders_.temp() / "empty") + "]"),
            std::unexpected(std::string(kStarterMissing)));
  EXPECT_EQ(resolve(R"([{"cancel":true}])"), std::unexpected(std::string(kStarterMissing)));
  auto held = app::native_prompt_slot().try_acquire();
  EXPECT_EQ(resolve_game_folder_for_play(host_->app()),
            std::unexpected(app::CodedError("CORE_REALM_PROMPT_BUSY")));
}

TEST_F(FolderResolution, AnUntrustedFolderIsFixedOnlyWithConsentAndNotPlayedAtOnce) {
  const auto game = folders_.game();
  folders_.stored_choice(game);
  QLM_MAKE_UNTRUSTED(game);
  if (platform::process_elevated()) {
    // An elevated launcher offers no fix (it would hand the folder to the administrators), only
    // the manual instructions.
    EXPECT_EQ(resolve(R"([{"button":"cancel"}])"), std::unexpected(std::string(kFolderUnsafe)));
    EXPECT_EQ(prompts(), std::vector<std::string>{kManualTitle});
    GTEST_SKIP() << "an elevated launcher offers no fix (Wine runs every program elevated)";
  }
  EXPECT_EQ(resolve(R"([{"button":"cancel"}])"), std::unexpected(std::string(kFolderUnsafe)));
  EXPECT_EQ(prompts(), std::vector<std::string>{kFixTitle});
  EXPECT_EQ(install_config::check_game_folder_candidate(game).kind,
            install_config::FolderCheckKind::untrusted);
  // The quiet resolution still names the untrusted folder; only play refuses it.
  EXPECT_EQ(launch::resolve_game_folder(), game);
  EXPECT_FALSE(adapter_game_folder(play_adapter_table()));

  EXPECT_EQ(resolve(R"([{"button":"confirm"}])"), std::unexpected(std::string(kFolderFixed)));
  EXPECT_EQ(install_config::check_game_folder_candidate(game).kind, install_config::FolderCheckKind::trusted);
  EXPECT_EQ(stored(), game);
  // The next Play finds the fixed folder.
  EXPECT_EQ(folder_of(resolve("[]")), game);
  EXPECT_TRUE(prompts().empty());
}

TEST_F(FolderResolution, ChoosingAnotherFolderOpensThePickerAtMostThreeTimes) {
  const auto game = folders_.game();
  const auto bad = folders_.game("Bad");
  QLM_MAKE_UNTRUSTED(bad);
  // A link in place of the starter file: no fix is offered, only the manual instructions.
  QLM_PLANT_LINK(folders_.temp() / "nowhere", bad / "qlm-start.json", false);
  const std::string pick_bad = pick(bad);
  const std::string other = R"({"button":"confirm"})";
  folders_.stored_choice(bad);
  const auto r = resolve("[" + other + "," + pick_bad + "," + other + "," + pick_bad + "," + other + "," +
                         pick_bad + "," + other + "]");
  EXPECT_EQ(r, std::unexpected(std::string(kStarterMissing)));
  EXPECT_EQ(prompts(), (std::vector<std::string>{kManualTitle, kPickerTitle, kManualTitle, kPickerTitle,
                                                 kManualTitle, kPickerTitle, kManualTitle}));
  // Closing the instructions ends the play.
  EXPECT_EQ(resolve(R"([{"button":"cancel"}])"), std::unexpected(std::string(kFolderUnsafe)));
  (void)game;
}

TEST_F(FolderResolution, AFolderTrustedMeanwhileIsReadyAtOnce) {
  const auto game = folders_.game();
  test::PromptHost host(folders_.temp(), "[]");
  const auto outcome = run_folder_fix(host.app(), game);
  ASSERT_TRUE(std::holds_alternative<FixReady>(outcome));
  EXPECT_EQ(std::get<FixReady>(outcome).folder, game);
  EXPECT_TRUE(host.prompts().empty());
}

}  // namespace
}  // namespace qlm::play
