#include "play/gravewind_starter.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "play_fixture.hpp"
#include "support/wine.hpp"
#include "support/latch.hpp"

namespace qlm::play {
namespace {

namespace fs = std::filesystem;

class StarterFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    game_ = folders_.game();
    test::write_file(game_ / "qlm-start.exe", "starter");
  }
  fs::path json() const { return game_ / "qlm-start.json"; }
  test::PlayFolders folders_;
  fs::path game_;
};

TEST_F(StarterFiles, TheFileIsBroughtIntoItsExactForm) {
  EXPECT_EQ(kStarterJson.size(), 64u);
  struct Case {
    const char* name;
    std::optional<std::string> before;
    StarterWrite expected;
  } cases[] = {
      {"missing", std::nullopt, StarterWrite::written},
      {"exact", std::string(kStarterJson), StarterWrite::unchanged},
      {"with a line feed", std::string(kStarterJson) + "\n", StarterWrite::written},
      {"64 other bytes", std::string(64, ' '), StarterWrite::written},
      {"empty", std::string(), StarterWrite::written},
  };
  for (const auto& c : cases) {
    fs::remove(json());
    if (c.before) test::write_file(json(), *c.before);
    EXPECT_EQ(write_starter_json(game_), c.expected) << c.name;
    EXPECT_EQ(test::read_file(json()), kStarterJson) << c.name;
  }
  // Nothing but the file itself is left behind.
  for (const auto& e : fs::directory_iterator(game_))
    EXPECT_FALSE(e.path().filename().string().starts_with("qlm-start.json.")) << e.path();
}

// Another writer's temporary (a second launcher writing the same folder at the same moment) is
// left alone: each writer creates a temporary of its own, named after its process and instant.
TEST_F(StarterFiles, AnotherWritersTemporaryIsLeftAlone) {
  const auto theirs = game_ / "qlm-start.json.tmp";
  const auto also_theirs = game_ / ("qlm-start.json." + std::to_string(::getpid() + 1) + "-1.qlmtmp");
  test::write_file(theirs, "theirs");
  test::write_file(also_theirs, "theirs too");
  EXPECT_EQ(write_starter_json(game_), StarterWrite::written);
  EXPECT_EQ(test::read_file(json()), kStarterJson);
  EXPECT_EQ(test::read_file(theirs), "theirs");
  EXPECT_EQ(test::read_file(also_theirs), "theirs too");
}

// Writers of one process that start together may draw the same instant for their temporaries:
// the one that finds its name taken draws again instead of failing.
TEST_F(StarterFiles, WritersOfOneProcessAtOnceAllSucceed) {
  constexpr int kWriters = 8;
  // Under Wine every file call of every writer goes through the one Wine server of all the test
  // programs; a loaded machine made 300 rounds pass the case's bound, and 60 still meet 480 writers.
  const int kRounds = test::under_wine() ? 60 : 300;
  int failures = 0;
  for (int round = 0; round < kRounds; ++round) {
    test::write_file(json(), "stale");
    test::Latch together(kWriters);
    std::atomic<int> failed{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
      writers.emplace_back([&] {
        together.arrive_and_wait();
        if (!write_starter_json(game_)) ++failed;
      });
    }
    for (auto& t : writers) t.join();
    failures += failed.load();
  }
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(test::read_file(json()), kStarterJson);
  for (const auto& e : fs::directory_iterator(game_))
    EXPECT_FALSE(e.path().filename().string().ends_with(".qlmtmp")) << e.path();
}

TEST_F(StarterFiles, AnUnsafeFolderOrEntryIsNeverWritten) {
  fs::create_directory(json());
  EXPECT_EQ(write_starter_json(game_), std::unexpected(app::CodedError(kFolderUnsafe)));
  EXPECT_TRUE(fs::is_directory(json()));
  fs::remove(json());

  EXPECT_EQ(write_starter_json("relative/Gravewind"), std::unexpected(app::CodedError(kFolderUnsafe)));

  test::write_file(folders_.temp() / "elsewhere.json", "x");
  const bool linked = test::make_link(folders_.temp() / "elsewhere.json", json(), false);
  ASSERT_TRUE(linked || test::under_wine()) << "cannot make the link";
  if (linked) {
    EXPECT_EQ(write_starter_json(game_), std::unexpected(app::CodedError(kFolderUnsafe)));
    EXPECT_EQ(test::read_file(folders_.temp() / "elsewhere.json"), "x");
    fs::remove(json());
  }

  QLM_MAKE_UNTRUSTED(game_);
  EXPECT_EQ(write_starter_json(game_), std::unexpected(app::CodedError(kFolderUnsafe)));
  EXPECT_FALSE(fs::exists(json()));
  if (!linked) GTEST_SKIP() << test::kWineMakesNoLink;
}

TEST_F(StarterFiles, TheHoldNeedsATrustedFolderAndARegularFile) {
  const auto program = game_ / "qlm-start.exe";
  EXPECT_EQ(hold_starter_json(program), std::unexpected(app::CodedError(kFolderUnsafe)));  // no file yet
  ASSERT_TRUE(write_starter_json(game_));
  auto held = hold_starter_json(program);
  ASSERT_TRUE(held);
  char buffer[80];
  EXPECT_EQ(platform::read_native_file(held->get(), buffer, sizeof buffer), 64u);
  QLM_MAKE_UNTRUSTED(json());
  EXPECT_EQ(hold_starter_json(program), std::unexpected(app::CodedError(kFolderUnsafe)));
  EXPECT_EQ(hold_starter_json("qlm-start.exe"), std::unexpected(app::CodedError(kFolderUnsafe)));
}

TEST_F(StarterFiles, TheLastCheckBeforeALaunch) {
  const AppliedStarter pin = AppliedStarterPin{{std::string(64, 'a'), 7}};
  // Both files there.
  ASSERT_TRUE(write_starter_json(game_));
  EXPECT_EQ(starter_status(game_, AppliedStarterNoRecord{}), std::nullopt);
  EXPECT_EQ(starter_status(game_, pin), std::nullopt);
  EXPECT_EQ(starter_status(game_, AppliedStarterUnreadable{}), app::CodedError(kStarterUnavailable));
  // No starter program.
  fs::remove(game_ / "qlm-start.exe");
  EXPECT_EQ(starter_status(game_, AppliedStarterNoRecord{}), app::CodedError(kStarterUnavailable));
  EXPECT_EQ(starter_status(game_, pin), app::CodedError("CORE_GAME_FILE_MISSING"));
  // The program a folder, the file missing.
  fs::create_directory(game_ / "qlm-start.exe");
  EXPECT_EQ(starter_status(game_, pin), app::CodedError(kStarterUnavailable));
  fs::remove(game_ / "qlm-start.exe");
  test::write_file(game_ / "qlm-start.exe", "starter");
  fs::remove(json());
  EXPECT_EQ(starter_status(game_, AppliedStarterNoRecord{}), app::CodedError(kStarterUnavailable));
}

TEST_F(StarterFiles, TheAppliedRecordGivesThePins) {
  EXPECT_TRUE(std::holds_alternative<AppliedStarterNoRecord>(
      applied_starter_of(overlay::update_state_folder(), game_)));
  folders_.applied(game_, std::make_pair(std::string(64, 'A'), 1234));
  const auto found = applied_starter_of(overlay::update_state_folder(), game_);
  ASSERT_TRUE(std::holds_alternative<AppliedStarterPin>(found));
  EXPECT_EQ(starter_pins(found), (std::vector<launch::StarterPin>{{std::string(64, 'a'), 1234}}));
  // Written for another folder: as if nothing were applied. The same folder spelled with a
  // trailing separator is that folder.
  EXPECT_TRUE(std::holds_alternative<AppliedStarterNoRecord>(
      applied_starter_of(overlay::update_state_folder(), game_.string() + "-other")));
  EXPECT_TRUE(std::holds_alternative<AppliedStarterPin>(
      applied_starter_of(overlay::update_state_folder(), game_.string() + "/")));
  folders_.applied(game_, std::nullopt);
  const auto none = applied_starter_of(overlay::update_state_folder(), game_);
  EXPECT_TRUE(std::holds_alternative<AppliedStarterUnreadable>(none));
  EXPECT_TRUE(starter_pins(none).empty());
  test::write_file(overlay::update_state_folder() / "applied.json", "{");
  EXPECT_TRUE(std::holds_alternative<AppliedStarterUnreadable>(
      applied_starter_of(overlay::update_state_folder(), game_)));
  EXPECT_EQ(starter_pins(AppliedStarterNoRecord{}).size(), 3u);
}

TEST_F(StarterFiles, TheGamesAdapterRow) {
  const auto table = game_adapter_table(game_, {{std::string(64, 'b'), 9}});
  ASSERT_EQ(table.size(), 1u);
  const auto& row = table.at("gravewind");
  EXPECT_EQ(row.program, (game_ / "qlm-start.exe").string());
  EXPECT_EQ(row.arguments, (std::vector<std::string>{"--ticket", "{ticket}", "--device", "{device_id}"}));
  EXPECT_TRUE(row.enabled && row.launch_enabled);
  EXPECT_EQ(adapter_game_folder(table), game_);
  const auto nowhere = game_adapter_table(std::nullopt, builtin_starter_pins());
  EXPECT_FALSE(nowhere.at("gravewind").program);
  EXPECT_EQ(adapter_game_folder(nowhere), std::nullopt);
  EXPECT_EQ(starter_error_code(app::CodedError("CORE_GAME_ADAPTER_INVALID")).text(), kStarterMissing);
  EXPECT_EQ(starter_error_code(app::CodedError("CORE_GAME_ADAPTER_CHANGED")).text(), kStarterOutdated);
  EXPECT_EQ(starter_error_code(app::CodedError("CORE_GAME_FILE_BLOCKED", {{"name", "x"}})).text(),
            R"(CORE_GAME_FILE_BLOCKED {"name":"x"})");
}

}  // namespace
}  // namespace qlm::play
