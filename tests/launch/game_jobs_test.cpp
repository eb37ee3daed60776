#include "launch/process/game_jobs.hpp"

#include <gtest/gtest.h>

#include "app/exit_sequence.hpp"
#include "app/game_hooks.hpp"
#include "framework/hosted_app.hpp"
#include "launch/process/frame_hooks.hpp"
#include "stand_in.hpp"

namespace qlm::launch {
namespace {

using test::StandIn;

struct Started {
  platform::ChildProcess process;
  pid_t grandchild = 0;
  pid_t escaped = 0;  // left for a session of its own
  pid_t orphan = 0;   // its parent ended
};

// A stand-in that forks a child of its own, one that leaves for a session of its own and one
// whose parent ends, bound to a game job and running.
Started start_bound(const StandIn& game) {
  game.script({"child=1", "escape=1", "orphan=1"});
  auto exe = game.open_exe();
  const std::string line = "\"" + game.exe().string() + "\"";
  platform::StartRequest r;
  r.executable_fd = exe.get();
  r.command_line = line;
  auto started = platform::start_suspended(r);
  exe.reset();
  EXPECT_TRUE(started);
  EXPECT_TRUE(bind_game_job(&started->process));
  EXPECT_TRUE(started->process.resume());
  auto record = game.wait_record();
  EXPECT_TRUE(record);
  const auto pid_of = [&](const char* key) {
    return record ? static_cast<pid_t>((*record)[key].get<int>()) : 0;
  };
  return {std::move(started->process), pid_of("child"), pid_of("escaped"), pid_of("orphan")};
}

TEST(GameJobs, WithoutAJobNothingIsActiveAndEndingSucceeds) {
  EXPECT_FALSE(job_has_active_processes());
  EXPECT_TRUE(terminate_game_jobs(58114));
  EXPECT_EQ(bind_game_job(nullptr).error().text(), "CORE_PROTECT_INVALID_GAME");
}

TEST(GameJobs, EndingTheJobsEndsTheGameAndWhatItStarted) {
  StandIn game("jobbed-game.exe");
  auto started = start_bound(game);
  ASSERT_GT(started.grandchild, 0);
  ASSERT_GT(started.escaped, 0);
  ASSERT_GT(started.orphan, 0);
#ifndef _WIN32
  // (On Windows the escape is a start that asks to leave the job.)
  EXPECT_NE(::getsid(started.escaped), ::getsid(started.process.pid()));
#endif
  EXPECT_TRUE(job_has_active_processes());
  ASSERT_TRUE(terminate_game_jobs(58114));
  EXPECT_EQ(started.process.wait(), 58114u);
  for (pid_t left : {started.grandchild, started.escaped, started.orphan})
    EXPECT_TRUE(test::wait_gone(left)) << left;
  EXPECT_FALSE(job_has_active_processes());
}

// The job stays active while anything it started lives, after the game itself has ended.
TEST(GameJobs, WhatTheGameLeftBehindKeepsTheJobActive) {
  StandIn game("jobbed-game.exe");
  auto started = start_bound(game);
  game.release();
  EXPECT_EQ(started.process.wait(), 0u);
  EXPECT_TRUE(test::process_alive(started.escaped));
  EXPECT_TRUE(job_has_active_processes());
  ASSERT_TRUE(terminate_game_jobs(58114));
  for (pid_t left : {started.grandchild, started.escaped, started.orphan})
    EXPECT_TRUE(test::wait_gone(left)) << left;
  EXPECT_FALSE(job_has_active_processes());
}

TEST(GameJobs, ALaterGameJoinsTheSameJob) {
  StandIn first("first-game.exe"), second("second-game.exe");
  auto a = start_bound(first);
  auto b = start_bound(second);
  ASSERT_TRUE(terminate_game_jobs(58114));
  EXPECT_EQ(a.process.wait(), 58114u);
  EXPECT_EQ(b.process.wait(), 58114u);
  // Everything either started is gone, so no later test meets a live job of this one.
  for (const auto* s : {&a, &b}) {
    for (pid_t left : {s->grandchild, s->escaped, s->orphan}) EXPECT_TRUE(test::wait_gone(left)) << left;
  }
}

// The frame's game hooks as the launcher's wiring fills them, once for the whole binary.
void fill_game_hooks() {
  auto& hooks = app::game_hooks();
  (void)hooks.game_running.fill([] { return game_runs_or_starts(); });
  (void)hooks.terminate_game_jobs.fill([](std::uint32_t code) { return terminate_game_jobs(code); });
}

// The launcher's exit sequence ends the game jobs with 58114 through the frame's hook, and a
// running game holds back an exit nobody asked for.
TEST(GameJobs, TheExitSequenceEndsTheGame) {
  test::TempFolder logs;
  test::EnvGuard env;
  env.set("LOCALAPPDATA", logs.path().string());
  fill_game_hooks();
  // The sequence is the process's own: the tests after this one start with a launcher that is
  // not closing, whatever this one asserts.
  struct Reset {
    ~Reset() { app::exit_sequence().reset_for_tests(); }
  } reset;
  StandIn game("jobbed-game.exe");
  auto started = start_bound(game);
  EXPECT_TRUE(app::game_is_running());
  app::exit_sequence().exit_cleanup("test");
  EXPECT_EQ(started.process.wait(), 58114u);
  // A child that left for a session of its own and an orphaned grandchild end with the job too.
  for (pid_t left : {started.grandchild, started.escaped, started.orphan})
    EXPECT_TRUE(test::wait_gone(left)) << left;
  EXPECT_FALSE(app::game_is_running());
  const auto exit_log = test::read_file(logs.path() / "QUILLMOR" / "Logs" / "launcher-exit.log");
  EXPECT_NE(exit_log.find("shutdown stage=terminate_job begin"), std::string::npos);
  EXPECT_EQ(exit_log.find("terminate_job error="), std::string::npos);
}

// An exit nobody asked for (the window went away) is refused while a game job has a live process.
TEST(GameJobs, AnUnaskedExitIsRefusedWhileTheGameRuns) {
  test::TempFolder logs;
  test::EnvGuard env;
  env.set("LOCALAPPDATA", logs.path().string());
  fill_game_hooks();
  test::HostedApp host({});
  EXPECT_FALSE(app::exit_sequence().exit_refusal_check(host.app(), std::nullopt));
  StandIn game("jobbed-game.exe");
  auto started = start_bound(game);
  EXPECT_TRUE(app::exit_sequence().exit_refusal_check(host.app(), std::nullopt));
  EXPECT_FALSE(app::exit_sequence().exit_refusal_check(host.app(), 0));  // an asked exit goes ahead
  ASSERT_TRUE(terminate_game_jobs(58114));
  EXPECT_EQ(started.process.wait(), 58114u);
  // What the game started ends with the job a moment after the game itself, and holds the exit
  // back until then.
  for (pid_t left : {started.grandchild, started.escaped, started.orphan})
    EXPECT_TRUE(test::wait_gone(left)) << left;
  EXPECT_FALSE(app::exit_sequence().exit_refusal_check(host.app(), std::nullopt));
}

}  // namespace
}  // namespace qlm::launch
