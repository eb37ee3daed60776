#pragma once
// One crash trial: a child process applies release_v2 over the before state (or recovers an
// interrupted apply) and is killed at a random moment (SIGKILL, or TerminateProcess on Windows);
// the parent then recovers and judges the folder. Shared by the bounded CTest run and the long run
// under bench/.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include "overlay/journal_recovery.hpp"
#include "overlay/overlay_apply.hpp"
#include "overlay_fixture.hpp"
#include "support/killable_child.hpp"

namespace qlm::overlay::fixture {

// The child writes one byte to its standard output when its work begins and another when it is done.
inline void tell_parent(char byte) {
  std::fputc(byte, stdout);
  std::fflush(stdout);
}

// The child's work: argv = {program, "apply"|"recover", game folder, state folder, pause µs}.
// The pause between the apply's steps spreads the kill over all of them.
inline int crash_child_main(int argc, char** argv) {
  if (argc < 5) return 2;
  const std::string mode = argv[1];
  const ApplyContext ctx{argv[2], argv[3]};
  const long pause_us = std::strtol(argv[4], nullptr, 10);
  tell_parent('r');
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
  tell_parent('d');
  return code;
}

// Runs the child and kills it `delay` after its work began unless it ended first (its start-up is
// not part of the window).
inline test::ChildEnd run_and_kill(const std::string& program, const std::vector<std::string>& args,
                                   std::chrono::microseconds delay) {
  test::KillableChild child(program, args);
  if (!child.started()) return {};
  char byte = 0;
  (void)child.read_byte(byte);  // an end without the byte also returns
  child.close_output();
  std::this_thread::sleep_for(delay);
  child.kill();
  return child.wait();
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
  for (const auto& a : {mode, f.game.string(), f.state.string(), std::to_string(s.pause_us)})
    args.push_back(a);
  return args;
}

// How long an apply takes when nobody kills it (the median of a few).
inline std::chrono::microseconds time_full_apply(const TrialSetup& s, const std::filesystem::path& root) {
  std::vector<std::chrono::microseconds> runs;
  for (int i = 0; i < 5; ++i) {
    std::filesystem::remove_all(root);
    const Folders f{root / "game", root / "state"};
    make_before(f);
    test::KillableChild child(s.program, child_args(s, "apply", f));
    runs.push_back(test::time_child_work(child));
    (void)child.wait();
  }
  std::filesystem::remove_all(root);
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

inline TrialReport run_crash_trial(const TrialSetup& s, const std::filesystem::path& root,
                                   std::mt19937_64& rng) {
  TrialReport report;
  std::filesystem::remove_all(root);
  const Folders f{root / "game", root / "state"};
  make_before(f);
  std::uniform_int_distribution<long> delay(0, s.window.count());
  report.apply_killed =
      run_and_kill(s.program, child_args(s, "apply", f), std::chrono::microseconds(delay(rng))).killed;
  // Now and then the recovery itself is killed too.
  if (std::uniform_int_distribution<int>(0, 3)(rng) == 0) {
    report.recovery_killed =
        run_and_kill(s.program, child_args(s, "recover", f), std::chrono::microseconds(delay(rng) / 2))
            .killed;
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
  if (!again)
    report.fault = "the apply after recovery failed: " + std::string(apply_error_name(again.error()));
  else if (auto fault = whole_state_fault(f, after); !fault.empty() || !after)
    report.fault = "after the second apply: " + fault;
  return report;
}

}  // namespace qlm::overlay::fixture
