// The launch driver with the stand-in program as the starter: the checks before the start, the
// ticket on its command line, its environment, the start line and the end of the program.
#include "play/launch_driver.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "play/gravewind_starter.hpp"
#include "launch/process/game_jobs.hpp"
#include "platform/sha256_stream.hpp"
#include "game_hook_recorder.hpp"
#include "starter_stand_in.hpp"

namespace qlm::play {
namespace {

namespace fs = std::filesystem;
using test::HookRecorder;
using test::hooks;
using test::StarterStandIn;

const std::string kTicket = std::string("qlmt_") + std::string(43, 'T');
const std::string kDevice = "3f0c2b1a-1111-4222-8333-444455556666";

class LaunchDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    hooks().reset();
    env_.set("QLM_SECRET_SETTING", "1");
    env_.set("qlm_lower", "1");
    env_.set("Ashveil_Key", "1");
    env_.set("PLAY_TEST_KEPT", "yes");
  }
  AdapterLaunchContext context() {
    AdapterLaunchContext c;
    c.state = &state_;
    c.decide_new_game_account = [this](std::string_view) -> std::expected<bool, app::CodedError> {
      ++decisions_;
      return false;
    };
    c.issue_play_ticket = [this](std::string_view service, std::string_view platform,
                                 bool) -> std::expected<qlmid::LaunchTicket, app::CodedError> {
      ++tickets_;
      asked_ = std::string(service) + "/" + std::string(platform);
      if (ticket_failure_) return std::unexpected(app::CodedError(*ticket_failure_));
      return qlmid::LaunchTicket{platform::SecretText(kTicket), kDevice};
    };
    c.bind_job = launch::bind_game_job;
    c.job_active = launch::job_has_active_processes;
    c.launch_changed = [] {
      std::lock_guard lock(hooks().mutex);
      ++hooks().launch_changes;
      hooks().changed.notify_all();
    };
    return c;
  }
  launch::AdapterTable table(std::vector<launch::StarterPin> pins) const {
    return game_adapter_table(starter_.folder(), std::move(pins));
  }
  bool ended() {
    return hooks().wait([](HookRecorder& r) { return !r.exits.empty() && r.launch_changes >= 2; });
  }

  test::EnvGuard env_;
  StarterStandIn starter_;
  launch::AdapterLaunchState state_;
  int decisions_ = 0, tickets_ = 0;
  std::string asked_;
  std::optional<std::string> ticket_failure_;
};

TEST_F(LaunchDriver, ARowThatCannotStartIsRefusedBeforeAnyTicket) {
  const auto good = starter_.pin();
  auto with = [&](auto edit) {
    auto t = table({good});
    edit(t.at("gravewind"));
    return t;
  };
  struct Case {
    const char* name;
    launch::AdapterTable table;
    std::string game;
    std::string code;
  } cases[] = {
      {"no row", launch::AdapterTable{}, "gravewind", "CORE_GAME_LAUNCH_DISABLED"},
      {"unknown game", table({good}), "othergame", "CORE_GAME_LAUNCH_DISABLED"},
      {"row disabled", with([](launch::GameAdapter& r) { r.enabled = false; }), "gravewind",
       "CORE_GAME_LAUNCH_DISABLED"},
      {"launch disabled", with([](launch::GameAdapter& r) { r.launch_enabled = false; }), "gravewind",
       "CORE_GAME_ADAPTER_INVALID"},
      {"no program", game_adapter_table(std::nullopt, {good}), "gravewind", "CORE_GAME_ADAPTER_INVALID"},
      {"a device but no ticket", with([](launch::GameAdapter& r) {
         r.arguments = {"--device", "{device_id}"};
       }),
       "gravewind", "CORE_GAME_ADAPTER_INVALID"},
      {"no arguments", with([](launch::GameAdapter& r) { r.arguments.clear(); }), "gravewind",
       "CORE_GAME_ADAPTER_INVALID"},
      {"a pin of 63 digits", with([](launch::GameAdapter& r) { r.pins[0].sha256.pop_back(); }), "gravewind",
       "CORE_GAME_ADAPTER_INVALID"},
      {"an argument with a quote", with([](launch::GameAdapter& r) { r.arguments.push_back("a\"b"); }),
       "gravewind", "CORE_GAME_ADAPTER_INVALID"},
  };
  for (const auto& c : cases) {
    auto ctx = context();
    EXPECT_EQ(launch_with_adapter(ctx, c.table, c.game), std::unexpected(app::CodedError(c.code))) << c.name;
  }
  EXPECT_EQ(tickets_, 0);
  EXPECT_FALSE(state_.launch_in_progress());
}

TEST_F(LaunchDriver, TheStarterRunsWithItsTicketAndIsFollowedToItsEnd) {
  // The starter keeps running a moment after its line, as a real one does while the game runs.
  starter_.script(
      {"print=loading", "print=game-started\\r", "print=more output", "sleep_ms=300", "exit_code=7"});
  auto ctx = context();
  ASSERT_EQ(launch_with_adapter(ctx, table({starter_.pin()}), "gravewind"),
            (std::expected<void, app::CodedError>{}));
  EXPECT_EQ(asked_, "gravewind/windows");
  EXPECT_EQ(decisions_, 1);
  auto record = starter_.wait_record();
  ASSERT_TRUE(record);
  EXPECT_EQ((*record)["argv"],
            (nlohmann::json{(*record)["argv"][0], "--ticket", kTicket, "--device", kDevice}));
  EXPECT_EQ((*record)["cwd"], starter_.folder().string());
  const auto env = (*record)["env"].get<std::vector<std::string>>();
  EXPECT_NE(std::find(env.begin(), env.end(), "PLAY_TEST_KEPT=yes"), env.end());
  for (const auto& e : env) {
    EXPECT_FALSE(e.starts_with("QLM_") || e.starts_with("qlm_") || e.starts_with("Ashveil_")) << e;
  }
  EXPECT_TRUE(std::is_sorted(env.begin(), env.end(), [](const std::string& a, const std::string& b) {
    return a.substr(0, a.find('=')) < b.substr(0, b.find('='));
  }));
  ASSERT_TRUE(ended());
  std::lock_guard lock(hooks().mutex);
  EXPECT_EQ(hooks().started, 1);
  EXPECT_EQ(hooks().exits, (std::vector<std::pair<std::string, std::uint32_t>>{{"gravewind", 7u}}));
  EXPECT_EQ(hooks().launch_changes, 2);
  EXPECT_EQ(state_.running_game(), std::nullopt);
}

TEST_F(LaunchDriver, AStarterThatMisbehavesNeverSignalsAStart) {
  struct Case {
    const char* name;
    std::vector<std::string> script;
  } cases[] = {
      {"silent", {"sleep_ms=300"}},
      {"garbage",
       {"print=\x01\x02 not a line of the protocol", "print=game-started-not", "sleep_ms=300",
        "exit_code=3"}},
      {"a first line of 64 bytes", {"print=" + std::string(64, 'g'), "print=game-started", "sleep_ms=300"}},
      {"exits at once", {"exit_code=1"}},
  };
  for (const auto& c : cases) {
    hooks().reset();
    starter_.script(c.script);
    auto ctx = context();
    ASSERT_TRUE(launch_with_adapter(ctx, table({starter_.pin()}), "gravewind")) << c.name;
    ASSERT_TRUE(ended()) << c.name;
    std::lock_guard lock(hooks().mutex);
    EXPECT_EQ(hooks().started, 0) << c.name;
  }
}

TEST_F(LaunchDriver, OneLaunchAtATime) {
  starter_.script({}, true);
  auto ctx = context();
  ASSERT_TRUE(launch_with_adapter(ctx, table({starter_.pin()}), "gravewind"));
  EXPECT_EQ(state_.running_game(), "gravewind");
  EXPECT_EQ(launch_with_adapter(ctx, table({starter_.pin()}), "gravewind"),
            std::unexpected(app::CodedError("CORE_LAUNCH_ALREADY_RUNNING")));
  starter_.release();
  ASSERT_TRUE(ended());
  // While another launch is being prepared.
  ASSERT_TRUE(state_.try_begin_launch());
  EXPECT_EQ(launch_with_adapter(ctx, table({starter_.pin()}), "gravewind"),
            std::unexpected(app::CodedError("CORE_LAUNCH_ALREADY_PREPARING")));
  state_.end_launch();
}

TEST_F(LaunchDriver, RefusalsOnTheWayStartNothing) {
  starter_.script({});
  const auto pin = starter_.pin();
  auto bigger = pin;
  ++bigger.size;
  auto other = pin;
  other.sha256[0] = other.sha256[0] == '0' ? '1' : '0';
  struct Case {
    const char* name;
    std::function<void(AdapterLaunchContext&)> edit;
    std::vector<launch::StarterPin> pins;
    std::string code;
  } cases[] = {
      {"held back",
       [](AdapterLaunchContext& c) {
         c.hold_reason = [] { return std::optional(app::CodedError("CORE_LAUNCH_LAUNCHER_CLOSING")); };
       },
       {pin},
       "CORE_LAUNCH_LAUNCHER_CLOSING"},
      {"another build", nullptr, {other}, "CORE_GAME_ADAPTER_CHANGED"},
      {"the right digest of another size", nullptr, {bigger}, "CORE_GAME_ADAPTER_CHANGED"},
      {"no pins", nullptr, {}, "CORE_GAME_ADAPTER_CHANGED"},
      {"the player declines the new account",
       [](AdapterLaunchContext& c) {
         c.decide_new_game_account = [](std::string_view) -> std::expected<bool, app::CodedError> {
           return std::unexpected(app::CodedError("CORE_GAME_NEW_ACCOUNT_DECLINED"));
         };
       },
       {pin},
       "CORE_GAME_NEW_ACCOUNT_DECLINED"},
      {"maintenance on the fresh look",
       [](AdapterLaunchContext& c) {
         c.maintenance = [](std::string_view, bool fresh) {
           return fresh ? std::optional(app::CodedError("CORE_GAME_MAINTENANCE")) : std::nullopt;
         };
       },
       {pin},
       "CORE_GAME_MAINTENANCE"},
      {"the job refuses",
       [](AdapterLaunchContext& c) {
         c.bind_job = [](const platform::ChildProcess*) -> std::expected<void, app::CodedError> {
           return std::unexpected(app::CodedError("CORE_PROTECT_BIND"));
         };
       },
       {pin},
       "CORE_PROTECT_BIND"},
  };
  for (const auto& c : cases) {
    auto ctx = context();
    if (c.edit) c.edit(ctx);
    EXPECT_EQ(launch_with_adapter(ctx, table(c.pins), "gravewind"), std::unexpected(app::CodedError(c.code)))
        << c.name;
    EXPECT_FALSE(state_.launch_in_progress()) << c.name;
    EXPECT_EQ(state_.running_game(), std::nullopt) << c.name;
  }
  ticket_failure_ = "CORE_GAME_TICKET_NETWORK";
  auto ctx = context();
  EXPECT_EQ(launch_with_adapter(ctx, table({pin}), "gravewind"),
            std::unexpected(app::CodedError("CORE_GAME_TICKET_NETWORK")));
  // Nothing ran: the stand-in writes its record first thing.
  EXPECT_FALSE(fs::exists(starter_.record_path()));
}

TEST_F(LaunchDriver, ThePinWantsALocalExecutableFile) {
  const auto pin = starter_.pin();
  EXPECT_TRUE(pin_starter(starter_.exe(), {pin}));
  fs::rename(starter_.exe(), starter_.folder() / "QLM-START.EXE");
  EXPECT_TRUE(pin_starter(starter_.folder() / "QLM-START.EXE", {pin}));
  fs::rename(starter_.folder() / "QLM-START.EXE", starter_.folder() / "qlm-start.bin");
  EXPECT_EQ(pin_starter(starter_.folder() / "qlm-start.bin", {pin}).error(), launch::AdapterError::invalid());
  EXPECT_EQ(pin_starter(starter_.exe(), {pin}).error(), launch::AdapterError::of("CORE_GAME_FILE_MISSING"));
  fs::create_directory(starter_.exe());
  // A folder in the program's place is no plain file: a code of its own, not "missing" (Windows
  // itself opens no folder as a file, and the open's refusal is then no game-file error).
  const auto folder = pin_starter(starter_.exe(), {pin});
  ASSERT_FALSE(folder);
#ifdef _WIN32
  const bool opened_as_a_file = folder.error() != launch::AdapterError::invalid();
#else
  const bool opened_as_a_file = true;
#endif
  if (opened_as_a_file) {
    EXPECT_EQ(folder.error(), launch::AdapterError::of("CORE_GAME_FILE_NOT_PLAIN"));
  }
}

TEST(LaunchPlaceholders, SubstitutionAndTheCommandLine) {
  EXPECT_EQ(substitute_launch_placeholders("{ticket}{device_id}", "T", "D"), "TD");
  EXPECT_EQ(substitute_launch_placeholders("{ticket}-{ticket}", "T", "D"), "T-T");
  EXPECT_EQ(substitute_launch_placeholders("{device_id}", "{ticket}", "D"), "D");
  EXPECT_EQ(substitute_launch_placeholders("plain", "T", "D"), "plain");
  EXPECT_EQ(dry_run_ticket().size(), 48u);
  launch::GameAdapter row{
      "/g/qlm-start.exe", {"--ticket", "{ticket}", "--device", "{device_id}"}, {}, true, true};
  auto line = build_adapter_command_line(row, "T1", "D1");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->reveal(), "\"/g/qlm-start.exe\" --ticket T1 --device D1");
  EXPECT_EQ(build_adapter_command_line(row, "a\nb", "D1"),
            std::unexpected(app::CodedError("CORE_GAME_ADAPTER_INVALID")));
}

TEST(AdapterStatus, TheGameIsEnabledWithoutAFolder) {
  EXPECT_EQ(adapter_status_list().dump(), R"([{"gameId":"gravewind","enabled":true}])");
}

}  // namespace
}  // namespace qlm::play
