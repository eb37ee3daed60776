// However the launcher ends, nothing of a game job outlives it: not the game, not what the game
// started, not a child that left for a session of its own, not a grandchild whose parent ended.
// The launcher here is a stand-in program that starts a job and then dies.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "launch/stand_in.hpp"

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
  for (const Ending& ending : {Ending{"killed with SIGKILL", "wait", true}, Ending{"ended without its exit sequence", "exit", false}}) {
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

}  // namespace
}  // namespace qlm::launch
