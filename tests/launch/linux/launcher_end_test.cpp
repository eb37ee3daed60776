// However the launcher ends, nothing of a game job outlives it: not the game, not what the game
// started, not a child that left for a session of its own, not a grandchild whose parent ended.
// The launcher here is a stand-in program that starts a job and then dies.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "launch/stand_in.hpp"
#include "platform/adopted_processes.hpp"
#include "platform/child_process.hpp"
#include "platform/job_keeper.hpp"

extern char** environ;

namespace qlm::launch {
namespace {

using test::StandIn;

struct Ending {
  const char* name;
  const char* then;  // the stand-in launcher's second argument
  bool killed;       // ended by SIGKILL rather than by its own end without an exit sequence
};

TEST(LauncherEnd, NothingOfTheJobOutlivesTheLauncher) {
  for (const Ending& ending : {Ending{"killed with SIGKILL", "wait", true},
                               Ending{"ended without its exit sequence", "exit", false}}) {
    SCOPED_TRACE(ending.name);
    StandIn game("kept-game.exe");
    game.script({"child=1", "escape=1", "orphan=1"});
    int out[2], in[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    const std::string program = game.exe().string();
    char* const args[] = {const_cast<char*>(QLM_JOB_LAUNCHER), const_cast<char*>(program.c_str()),
                          const_cast<char*>(ending.then), nullptr};
    pid_t launcher = 0;
    ASSERT_EQ(posix_spawn(&launcher, QLM_JOB_LAUNCHER, &actions, nullptr, args, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(in[0]);
    char said[16] = {};
    EXPECT_EQ(::read(out[0], said, 8), 8);
    ::close(out[0]);
    EXPECT_STREQ(said, "started\n");

    auto record = game.wait_record();
    ASSERT_TRUE(record);
    std::vector<pid_t> job;
    for (const char* key : {"pid", "child", "escaped", "orphan"}) job.push_back((*record)[key].get<pid_t>());
    for (pid_t pid : job) {
      ASSERT_GT(pid, 0);
      EXPECT_TRUE(test::process_alive(pid)) << pid;
    }
    if (ending.killed) {
      ::kill(launcher, SIGKILL);
    } else {
      EXPECT_EQ(::write(in[1], "x", 1), 1);
    }
    ::close(in[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(launcher, &status, 0), launcher);
    EXPECT_EQ(ending.killed ? WIFSIGNALED(status) : WIFEXITED(status), true);
    for (pid_t pid : job) EXPECT_TRUE(test::wait_gone(pid)) << pid;
  }
}

pid_t parent_of(pid_t pid) {
  for (const auto& e : platform::process_table())
    if (e.pid == pid) return e.parent;
  return 0;
}

// The keeper killed while the launcher lives (a program of the same user, or the game itself,
// can do it): the game goes with it, and what the game started comes to the launcher, which
// ends it, a child in a session of its own and an orphaned grandchild too.
TEST(LauncherEnd, AKilledKeeperLeavesNothingOfTheJobRunning) {
  StandIn game("kept-game.exe");
  auto process = test::run_named(game, "", {"child=1", "escape=1", "orphan=1"});
  auto record = game.wait_record();
  ASSERT_TRUE(record);
  std::vector<pid_t> job;
  for (const char* key : {"pid", "child", "escaped", "orphan"}) job.push_back((*record)[key].get<pid_t>());
  for (pid_t pid : job) ASSERT_TRUE(test::process_alive(pid)) << pid;
  const pid_t keeper = parent_of(process.pid());
  ASSERT_TRUE(platform::keeper::is_job_keeper(keeper)) << keeper;
  // The launcher's watch looks over the keeper's tree every second.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ASSERT_EQ(::kill(keeper, SIGKILL), 0);
  for (pid_t pid : job) EXPECT_TRUE(test::wait_gone(pid, std::chrono::seconds(10))) << pid;
  EXPECT_TRUE(test::wait_gone(keeper, std::chrono::seconds(10)));
  game.release();
}

// Ends the holder, then its child: a subreaper (as the launcher is after its first game start) is
// that child's parent once the holder has gone, and reaps it, so no ended child is left here.
void end_grandchild(pid_t holder, pid_t leader) {
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  ::kill(leader, SIGKILL);
  if (::waitpid(leader, nullptr, 0) != leader) {
    EXPECT_TRUE(test::wait_gone(leader, std::chrono::seconds(10)));
  }
}

// A process group whose id no child of the launcher holds may be another group by now (the id
// was free and given again): ending a job's group never signals it.
TEST(LauncherEnd, AGroupIdThatNoChildHoldsIsNeverSignalled) {
  int ids[2];
  ASSERT_EQ(::pipe2(ids, O_CLOEXEC), 0);
  // A child that starts a group leader of its own: that group is a grandchild's, not ours.
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    const pid_t leader = ::fork();
    if (leader == 0) {
      ::setpgid(0, 0);
      ::pause();
      ::_exit(0);
    }
    (void)!::write(ids[1], &leader, sizeof leader);
    ::pause();
    ::_exit(0);
  }
  ::close(ids[1]);
  pid_t leader = 0;
  ASSERT_EQ(::read(ids[0], &leader, sizeof leader), static_cast<ssize_t>(sizeof leader));
  ::close(ids[0]);
  for (int i = 0; i < 200 && ::getpgid(leader) != leader; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(::getpgid(leader), leader);

  EXPECT_EQ(platform::end_adopted_group(leader), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(test::process_alive(leader));
  EXPECT_TRUE(test::process_alive(holder));

  end_grandchild(holder, leader);
}

// The same when a keeper ends and its tree left children here: they are ended one by one, and a
// group id that none of them holds (it may name another group by now) is never signalled.
TEST(LauncherEnd, AKeepersTreeIsEndedWithoutSignallingAGroupNoChildHolds) {
  ASSERT_TRUE(platform::keep_orphans());
  int ids[2];
  ASSERT_EQ(::pipe2(ids, O_CLOEXEC), 0);
  // The other group: a grandchild's, led by itself.
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    const pid_t leader = ::fork();
    if (leader == 0) {
      ::setpgid(0, 0);
      ::pause();
      ::_exit(0);
    }
    (void)!::write(ids[1], &leader, sizeof leader);
    ::pause();
    ::_exit(0);
  }
  // A keeper with a child of its own, which comes here when the keeper dies.
  const pid_t keeper = ::fork();
  ASSERT_GE(keeper, 0);
  if (keeper == 0) {
    const pid_t kept = ::fork();
    if (kept == 0) {
      ::pause();
      ::_exit(0);
    }
    (void)!::write(ids[1], &kept, sizeof kept);
    ::pause();
    ::_exit(0);
  }
  ::close(ids[1]);
  pid_t first = 0, second = 0;
  ASSERT_EQ(::read(ids[0], &first, sizeof first), static_cast<ssize_t>(sizeof first));
  ASSERT_EQ(::read(ids[0], &second, sizeof second), static_cast<ssize_t>(sizeof second));
  ::close(ids[0]);
  // Which is which: the leader is the holder's child.
  const bool first_is_leader = parent_of(first) == holder;
  const pid_t leader = first_is_leader ? first : second;
  const pid_t kept = first_is_leader ? second : first;
  ASSERT_EQ(parent_of(leader), holder);
  ASSERT_EQ(parent_of(kept), keeper);
  for (int i = 0; i < 200 && ::getpgid(leader) != leader; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(::getpgid(leader), leader);

  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, keeper, 0));
  ASSERT_GE(pidfd, 0);
  ASSERT_TRUE(platform::watch_keeper(pidfd, keeper, leader));
  // The watch looks over the keeper's tree every second.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ASSERT_EQ(::kill(keeper, SIGKILL), 0);
  EXPECT_TRUE(test::wait_gone(kept, std::chrono::seconds(10)));
  EXPECT_TRUE(test::wait_gone(keeper, std::chrono::seconds(10)));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(test::process_alive(leader));
  EXPECT_TRUE(test::process_alive(holder));

  end_grandchild(holder, leader);
}

}  // namespace
}  // namespace qlm::launch
