#pragma once
// One crash trial: a child process applies release_v2 over the before state (or recovers an
// interrupted apply) and is killed with SIGKILL at a random moment; the parent then recovers and
// judges the folder. Shared by the bounded CTest run and the long run under bench/.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include "overlay/journal_recovery.hpp"
#include "overlay/overlay_apply.hpp"
#include "overlay_fixture.hpp"

extern char** environ;

namespace qlm::overlay::fixture {

// The child writes one byte here when its work begins and another when it is done.
inline constexpr int kReadyFd = 3;

// The child's work: argv = {program, "apply"|"recover", game folder, state folder, pause µs}.
// The pause between the apply's steps spreads the kill over all of them.
inline int crash_child_main(int argc, char** argv) {
  if (argc < 5) return 2;
  const std::string mode = argv[1];
  const ApplyContext ctx{argv[2], argv[3]};
  const long pause_us = std::strtol(argv[4], nullptr, 10);
  (void)::write(kReadyFd, "r", 1);
  int code = 0;
  if (mode == "recover") {
    code = resolve_journal(ctx) ? 0 : 3;
  } else {
    auto result = apply_overlay_release(ctx, release_v2(), ctx.game_folder.string(), false, 1700000100,
                                        [&](const ApplyEvent&) {
                                          if (pause_us > 0)
                                            std::this_thread::sleep_for(std::chrono::microseconds(pause_us));
                                          return false;
                                        });
    code = result ? 0 : 4;
  }
  (void)::write(kReadyFd, "d", 1);
  return code;
}

struct Spawned {
  pid_t pid = -1;
  int signals = -1;  // read end of the child's begin and done bytes
};

// Starts the child and returns once its work begins (its start-up is not part of the window).
inline Spawned spawn_child(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int ready[2];
  if (::pipe(ready) != 0) return {};
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  // The read end goes first: it may itself be the descriptor the write end is given as.
  ::posix_spawn_file_actions_addclose(&actions, ready[0]);
  ::posix_spawn_file_actions_adddup2(&actions, ready[1], kReadyFd);
  // A killed child must not spend its last moments in the leak checker of a sanitised build.
  std::vector<std::string> env_text;
  std::string sanitizer = "ASAN_OPTIONS=detect_leaks=0";
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "ASAN_OPTIONS=", 13) == 0) sanitizer += std::string(":") + (*e + 13);
    else env_text.emplace_back(*e);
  }
  env_text.push_back(sanitizer);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(ready[1]);
  if (spawned != 0) pid = -1;
  char byte = 0;
  if (pid > 0) (void)::read(ready[0], &byte, 1);  // an end without the byte also returns
  return {pid, ready[0]};
}

struct ChildEnd {
  bool killed = false;  // our SIGKILL ended it
  int exit_code = -1;   // when it ended by itself
};

// Runs the child and kills it after `delay` unless it ended first.
inline ChildEnd run_and_kill(const std::string& program, const std::vector<std::string>& args,
                             std::chrono::microseconds delay) {
  ChildEnd end;
  const Spawned child = spawn_child(program, args);
  if (child.signals >= 0) ::close(child.signals);
  const pid_t pid = child.pid;
  if (pid < 0) return end;
  std::this_thread::sleep_for(delay);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) end.killed = true;
  else if (WIFEXITED(status)) end.exit_code = WEXITSTATUS(status);
  return end;
}

struct TrialReport {
  bool apply_killed = false;
  bool recovery_killed = false;
  RecoverOutcome outcome = RecoverOutcome::Nothing;
  bool after = false;
  std::string fault;  // empty when the trial ended whole
};

struct TrialSetup {
  std::string program;            // the child program
  std::vector<std::string> lead;  // arguments before the child's own (for a program that is its own child)
  std::chrono::microseconds window{20'000};
  long pause_us = 300;
};

inline std::vector<std::string> child_args(const TrialSetup& s, const std::string& mode, const Folders& f) {
  std::vector<std::string> args = s.lead;
  for (const auto& a : {mode, f.game.string(), f.state.string(), std::to_string(s.pause_us)}) args.push_back(a);
  return args;
}

// How long an apply takes when nobody kills it (the median of a few).
inline std::chrono::microseconds time_full_apply(const TrialSetup& s, const std::filesystem::path& root) {
  std::vector<std::chrono::microseconds> runs;
  for (int i = 0; i < 5; ++i) {
    std::filesystem::remove_all(root);
    const Folders f{root / "game", root / "state"};
    make_before(f);
    const Spawned child = spawn_child(s.program, child_args(s, "apply", f));
    const auto start = std::chrono::steady_clock::now();
    char byte = 0;
    if (child.signals >= 0) (void)::read(child.signals, &byte, 1);
    runs.push_back(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start));
    if (child.signals >= 0) ::close(child.signals);
    int status = 0;
    if (child.pid > 0) ::waitpid(child.pid, &status, 0);
  }
  std::filesystem::remove_all(root);
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

inline TrialReport run_crash_trial(const TrialSetup& s, const std::filesystem::path& root, std::mt19937_64& rng) {
  TrialReport report;
  std::filesystem::remove_all(root);
  const Folders f{root / "game", root / "state"};
  make_before(f);
  std::uniform_int_distribution<long> delay(0, s.window.count());
  report.apply_killed = run_and_kill(s.program, child_args(s, "apply", f), std::chrono::microseconds(delay(rng))).killed;
  // Now and then the recovery itself is killed too.
  if (std::uniform_int_distribution<int>(0, 3)(rng) == 0) {
    report.recovery_killed =
        run_and_kill(s.program, child_args(s, "recover", f), std::chrono::microseconds(delay(rng) / 2)).killed;
  }
  const ApplyContext ctx{f.game, f.state};
  auto outcome = resolve_journal(ctx);
  if (!outcome) {
    report.fault = "recovery failed: " + std::string(apply_error_name(outcome.error()));
    return report;
  }
  report.outcome = *outcome;
  report.fault = whole_state_fault(f, report.after);
  if (!report.fault.empty() || report.after) return report;
  // Left before: the update applies again from the staged files it kept.
  auto again = apply_overlay_release(ctx, release_v2(), f.game.string(), false, 1700000100, {});
  bool after = false;
  if (!again) report.fault = "the apply after recovery failed: " + std::string(apply_error_name(again.error()));
  else if (auto fault = whole_state_fault(f, after); !fault.empty() || !after) report.fault = "after the second apply: " + fault;
  return report;
}

}  // namespace qlm::overlay::fixture
