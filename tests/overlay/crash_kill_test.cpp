// A bounded run of the crash trials: real child processes killed (SIGKILL, TerminateProcess) at
// random moments of an apply (and of its recovery); every trial must end wholly before or after.
// The long run (a thousand trials and more) is bench/overlay's crash_trials.
#include <gtest/gtest.h>

#include "crash_trial.hpp"
#include "support/temp_folder.hpp"

namespace qlm::overlay {
namespace {

TEST(OverlayCrashKill, RandomKillsEndWhole) {
  test::TempFolder temp;
  fixture::TrialSetup setup;
  setup.program = QLM_OVERLAY_APPLY_CHILD;
  const auto full = fixture::time_full_apply(setup, temp.path() / "timing");
  setup.window = full + full / 5;
  std::random_device rd;
  const auto seed = (static_cast<std::uint64_t>(rd()) << 32) | rd();
  std::mt19937_64 rng(seed);
  int killed = 0;
  for (int trial = 0; trial < 40; ++trial) {
    const auto report = fixture::run_crash_trial(setup, temp.path() / "trial", rng);
    killed += report.apply_killed;
    ASSERT_EQ(report.fault, "") << "seed " << seed << ", trial " << trial;
  }
  // Most kills must land inside the apply, or the trials prove little.
  RecordProperty("killed", killed);
  EXPECT_GE(killed, 6) << "full apply took " << full.count() << " µs";
}

}  // namespace
}  // namespace qlm::overlay
