// Kills the overlay apply (and now and then its recovery) with SIGKILL at random moments, then
// recovers and checks that the game folder is wholly before or after, that the records agree and
// that every backup copy is listed or gone. The program is its own child process.
//
//   qlm_overlay_crash_trials [--trials N] [--seed S] [--pause-us P]
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "overlay/crash_trial.hpp"

int main(int argc, char** argv) {
  using namespace qlm::overlay;
  if (argc > 1 && std::strcmp(argv[1], "--child") == 0) return fixture::crash_child_main(argc - 1, argv + 1);

  int trials = 1000;
  std::uint64_t seed = std::random_device{}();
  fixture::TrialSetup setup;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--trials")
      trials = std::atoi(argv[i + 1]);
    else if (flag == "--seed")
      seed = std::strtoull(argv[i + 1], nullptr, 10);
    else if (flag == "--pause-us")
      setup.pause_us = std::atol(argv[i + 1]);
  }
  setup.program = std::filesystem::read_symlink("/proc/self/exe").string();
  setup.lead = {"--child"};
  const auto root =
      std::filesystem::temp_directory_path() / ("qlm-crash-trials-" + std::to_string(::getpid()));
  const auto full = fixture::time_full_apply(setup, root / "timing");
  setup.window = full + full / 5;

  std::mt19937_64 rng(seed);
  int apply_killed = 0, recovery_killed = 0, after = 0, faults = 0;
  std::map<std::string, int> outcomes;
  const auto start = std::chrono::steady_clock::now();
  for (int t = 0; t < trials; ++t) {
    const auto report = fixture::run_crash_trial(setup, root / "trial", rng);
    apply_killed += report.apply_killed;
    recovery_killed += report.recovery_killed;
    after += report.after;
    ++outcomes[std::string(recover_outcome_name(report.outcome))];
    if (!report.fault.empty()) {
      ++faults;
      std::fprintf(stderr, "trial %d (seed %llu): %s\n", t, static_cast<unsigned long long>(seed),
                   report.fault.c_str());
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::filesystem::remove_all(root);

  std::printf(
      "crash trials: %d (seed %llu), full apply %lld us, kill window %lld us, pause %ld us per step\n",
      trials, static_cast<unsigned long long>(seed), static_cast<long long>(full.count()),
      static_cast<long long>(setup.window.count()), setup.pause_us);
  std::printf("  apply killed:    %d\n  recovery killed: %d\n", apply_killed, recovery_killed);
  for (const auto& [name, count] : outcomes)
    std::printf("  recovery %-14s %d\n", (name + ":").c_str(), count);
  std::printf("  after at once:   %d\n  whole at the end: %d of %d\n  time per trial:  %.1f ms\n", after,
              trials - faults, trials, 1000.0 * seconds / trials);
  return faults == 0 ? 0 : 1;
}
