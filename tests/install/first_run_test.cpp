// The first run against a temporary roaming folder with the earlier launcher's state files and
// scripted prompts: offered once, stored on yes, marked done on yes and no, the hint for an
// untrusted folder, the busy prompt slot, and the command-line and stored-folder rules.
#include "install/first_run/first_run.hpp"

#include <gtest/gtest.h>

#include <atomic>

#include <nlohmann/json.hpp>

#include "app/prompt_slot.hpp"
#include "framework/hosted_app.hpp"
#include "install/game_build.hpp"
#include "support/open_access.hpp"
#include "support/wine.hpp"
#include "install_config/install_config.hpp"
#include "install_config/starter_choice.hpp"

namespace qlm::install {
namespace {

namespace fs = std::filesystem;

// Each test gets its own data and roaming folders, and the context hands them to the flow in place
// of the real ones. Tests plant the earlier launcher's files first, then run the flow and read the
// marker, the stored choice and the log.
class FirstRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // The flow's lines go to the launcher log of a local data folder of the test's own.
    env_.set("LOCALAPPDATA", (dir_.path() / "local").string());
    // The first-run state and the prompt slot live outside the fixture, so what an earlier test
    // left in them would otherwise decide this one.
    reset_first_run_for_tests();
    app::native_prompt_slot().reset_for_tests();
    fs::create_directories(data_);
    fs::create_directories(roaming_ / "games.ashveil.launcher");
    context_.data_dir = [this] { return std::optional<fs::path>(data_); };
    context_.roaming_dir = [this] { return std::optional<fs::path>(roaming_); };
    // Stands in for the delayed retry: it counts the wait, frees the prompt slot and continues at
    // once on the same call stack, so no test really sleeps. Tests that need the slot to stay busy
    // must replace it.
    context_.later = [this](std::chrono::milliseconds, std::function<void()> next) {
      ++sleeps_;
      app::native_prompt_slot().reset_for_tests();
      next();
    };
  }
  void TearDown() override { reset_first_run_for_tests(); }

  // The earlier launcher recorded this executable.
  void earlier_install(const fs::path& exe) {
    test::write_file(roaming_ / "games.ashveil.launcher/install.json",
                     nlohmann::json{{"game_exe_path", exe.string()}}.dump());
  }
  // Runs the whole flow once against a fresh host that answers prompts from the given JSON array.
  // The slot is freed after the host is built and just before the flow starts, so a slot held by
  // the caller does not survive this helper.
  void run(const std::string& prompts, bool forced = false) {
    test::write_file(dir_.path() / "prompts.json", prompts);
    fw::headless::HeadlessOptions options;
    options.prompts = dir_.path() / "prompts.json";
    test::HostedApp host({}, options);
    app::native_prompt_slot().reset_for_tests();
    run_first_run(host.app().link(), context_, forced);
  }
  // A log that was never written reads as empty text, so a search in it fails as a plain mismatch.
  std::string log() const {
    const auto file = dir_.path() / "local" / "QUILLMOR" / "Logs" / "launcher.log";
    return fs::exists(file) ? test::read_file(file) : "";
  }
  bool marked() const { return fs::exists(data_ / "first-run.json"); }
  std::optional<fs::path> stored() const {
    return install_config::load_starter_folder_choice(data_ / "gravewind-starter.json");
  }

  // Must stay ahead of data_ and roaming_: members are initialised in declaration order, and both
  // paths are built from this folder.
  test::TempFolder dir_;
  test::EnvGuard env_;
  fs::path data_ = dir_.path() / "data";
  fs::path roaming_ = dir_.path() / "roaming";
  FirstRunContext context_;
  int sleeps_ = 0;
};

TEST_F(FirstRun, NothingRecordedMarksItDoneWithoutAsking) {
  run("[]");
  EXPECT_TRUE(marked());
  EXPECT_EQ(test::read_file(data_ / "first-run.json"), R"({"version":1})");
  EXPECT_FALSE(first_run_due(context_, false));
  // Dropping the in-process state imitates a new start, so the next check can rest only on the
  // marker file.
  reset_first_run_for_tests();
  EXPECT_FALSE(first_run_due(context_, false));  // the marker keeps it done across starts
  EXPECT_TRUE(first_run_due(context_, true));    // the first-run argument forces it
}

TEST_F(FirstRun, YesStoresTheFoundFolder) {
  const auto game = test::install_test_build(dir_.path() / "Games" / "Gravewind");
  earlier_install(install_config::game_exe_in_root(game));
  run(R"([{"button":"confirm"}])");
  EXPECT_NE(log().find("first run: a Gravewind folder was found (category other)"), std::string::npos)
      << log();
  EXPECT_TRUE(marked());
  EXPECT_EQ(stored(), game);
  // With a folder known, not even the first-run argument brings it back.
  reset_first_run_for_tests();
  // With the marker gone and the state reset, the stored folder is the one thing left that can
  // stop a forced run.
  fs::remove(data_ / "first-run.json");
  EXPECT_FALSE(first_run_due(context_, true));
}

TEST_F(FirstRun, NoStoresNothingAndIsNotAskedAgain) {
  const auto game = test::install_test_build(dir_.path() / "Gravewind");
  earlier_install(install_config::game_exe_in_root(game));
  run(R"([{"button":"cancel"}])");
  EXPECT_TRUE(marked());
  EXPECT_EQ(stored(), std::nullopt);
  reset_first_run_for_tests();
  EXPECT_FALSE(first_run_due(context_, false));
}

TEST_F(FirstRun, TheServersFileIsTheSecondSourceAndAnUntrustedFolderGetsTheHint) {
  const auto game = test::install_test_build(dir_.path() / "Gravewind");
  // Being unable to loosen the folder's access is tolerated only under Wine, where the test is
  // skipped; anywhere else it fails.
  if (!test::make_untrusted(game)) {
    ASSERT_TRUE(test::under_wine()) << "cannot let others write to the folder";
    GTEST_SKIP() << test::kAccessListNotKept;
  }
  // No install.json is written here, so the folder can come only from this list. The first entry
  // has no gameExePath, which means the search has to go past it to the second.
  test::write_file(roaming_ / "games.ashveil.launcher/servers.json",
                   nlohmann::json{{"servers",
                                   {{{"id", "lan"}},
                                    {{"id", "official"},
                                     {"gameExePath", install_config::game_exe_in_root(game).string()}}}}}
                       .dump());
  run(R"([{"button":"cancel"}])");
  EXPECT_NE(log().find("found but is not trusted (category other)"), std::string::npos) << log();
  EXPECT_TRUE(marked());
  EXPECT_EQ(stored(), std::nullopt);  // an untrusted folder is never stored here
}

TEST_F(FirstRun, ABusyPromptSlotEndsWithoutMarking) {
  const auto game = test::install_test_build(dir_.path() / "Gravewind");
  earlier_install(install_config::game_exe_in_root(game));
  // The host is set up by hand because run() would free the slot right before the flow starts.
  test::write_file(dir_.path() / "prompts.json", "[]");
  fw::headless::HeadlessOptions options;
  options.prompts = dir_.path() / "prompts.json";
  test::HostedApp host({}, options);
  auto held = app::native_prompt_slot().try_acquire();
  ASSERT_TRUE(held);
  // Replaces the fixture's version, which would free the slot on the first wait. This one only
  // counts, so every attempt finds the slot held and the flow has to give up by itself.
  context_.later = [this](std::chrono::milliseconds, std::function<void()> next) {
    ++sleeps_;
    next();
  };
  run_first_run(host.app().link(), context_, false);
  EXPECT_EQ(sleeps_, kFirstRunAttempts);
  EXPECT_FALSE(marked());
  EXPECT_TRUE(first_run_due(context_, false));  // asked again at the next start
}

TEST_F(FirstRun, ItsRetriesEndWhenTheLauncherCloses) {
  const auto game = test::install_test_build(dir_.path() / "Gravewind");
  earlier_install(install_config::game_exe_in_root(game));
  test::write_file(dir_.path() / "prompts.json", "[]");
  fw::headless::HeadlessOptions options;
  options.prompts = dir_.path() / "prompts.json";
  // Held by pointer so that the test can destroy the host midway and look at what happened to the
  // waiting retry.
  auto host = std::make_unique<test::HostedApp>(std::vector<fw::CommandDecl>{}, options);
  auto held = app::native_prompt_slot().try_acquire();
  ASSERT_TRUE(held);
  // The process's own retries (delayed tasks of the application) over the test's folders.
  auto context = default_first_run_context(host->app().link());
  // Only the folders are swapped; the default context keeps its own way of scheduling retries,
  // which is what this test is about.
  context.data_dir = context_.data_dir;
  context.roaming_dir = context_.roaming_dir;
  std::atomic<bool> ended{false};
  // The last argument is called when the flow ends. It captures a local by reference, so the host
  // has to be gone before that local is.
  run_first_run(host->app().link(), context, false, [&ended] { ended = true; });
  EXPECT_FALSE(ended.load()) << "a busy slot is asked again later";
  // Closing the host while a retry is still pending must end the flow, and without a marker, so
  // that the next start asks again.
  host.reset();
  EXPECT_TRUE(ended.load()) << "the retry outlived the launcher";
  EXPECT_FALSE(marked());
  EXPECT_TRUE(first_run_due(context_, false));
}

TEST_F(FirstRun, AFolderRecordedThroughALinkIsNotOffered) {
  const auto real = test::install_test_build(dir_.path() / "Real");
  const auto game = dir_.path() / "Gravewind";
  QLM_PLANT_LINK(real, game, true);
  earlier_install(install_config::game_exe_in_root(game));
  // The script would confirm an offer, and a confirmed folder gets stored. An empty choice
  // afterwards therefore shows that the linked folder was not taken, while the run still counts as
  // done.
  run(R"([{"button":"confirm"}])");
  EXPECT_TRUE(marked());
  EXPECT_EQ(stored(), std::nullopt);
}

TEST(FirstRunParts, CategoriesAndTheArgument) {
  // The category depends on where the folder sits: directly under the root, below Program Files,
  // or elsewhere. It is also what the log lines carry in place of the path.
  EXPECT_EQ(game_folder_category("/Gravewind"), "root");
  EXPECT_EQ(game_folder_category("/Program Files (x86)/Steam/Gravewind"), "program-files");
  EXPECT_EQ(game_folder_category("/home/p/Games/Gravewind"), "other");
  const std::vector<std::string> one{"--first-run=gravewind"};
  const std::vector<std::string> two{"--first-run=gravewind", "x"};
  const std::vector<std::string> upper{"--first-run=Gravewind"};
  // The argument has to stand alone and match in case: a second argument or a capital G makes it
  // refused.
  EXPECT_TRUE(app::parse_first_run_arg(one));
  EXPECT_FALSE(app::parse_first_run_arg(two));
  EXPECT_FALSE(app::parse_first_run_arg(upper));
  app::FirstRunState state(false);
  // A state created with false yields no game until a request is made on it.
  EXPECT_EQ(take_first_run_game(state), std::nullopt);
  state.request();
  EXPECT_EQ(take_first_run_game(state), "gravewind");
}

}  // namespace
}  // namespace qlm::install
