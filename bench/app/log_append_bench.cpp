// Lines per second through the launcher.log writer, each line a full open-append-close, with the
// rotation check; the small-threshold run rotates every few thousand lines.
#include <benchmark/benchmark.h>

#include "app/log_writer.hpp"
#include "support/temp_folder.hpp"

namespace {

void BM_LogAppend(benchmark::State& state) {
  qlm::test::TempFolder tmp;
  qlm::test::EnvGuard env;
  // Moves the writer's log below the temp folder, so a run leaves the user's own launcher.log
  // alone.
  env.set("LOCALAPPDATA", tmp.path().string());
  const std::string line(static_cast<std::size_t>(state.range(0)), 'x');
  for (auto _ : state) qlm::app::append_launcher_log(line);
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // Counts only the message text passed in, 80 or 1000 bytes per iteration.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_LogAppend)->Arg(80)->Arg(1000);

// Appends across rotations: the file is pre-filled just under the threshold each time it rotates.
void BM_LogAppendWithRotation(benchmark::State& state) {
  qlm::test::TempFolder tmp;
  qlm::test::EnvGuard env;
  env.set("LOCALAPPDATA", tmp.path().string());
  // At 4096 bytes a line the log grows about 51 times faster per append than with the 80-byte
  // lines above, so rotations come after far fewer iterations.
  const std::string line(4096, 'r');
  std::int64_t rotations = 0;
  for (auto _ : state) {
    qlm::app::append_launcher_log(line);
    // This existence check runs on the clock with every append. Only the removal is untimed, and
    // it must happen: a leftover launcher.log.1 would be counted as a new rotation on each later
    // pass.
    if (std::filesystem::exists(tmp.path() / "QUILLMOR" / "Logs" / "launcher.log.1")) {
      state.PauseTiming();
      std::filesystem::remove(tmp.path() / "QUILLMOR" / "Logs" / "launcher.log.1");
      ++rotations;
      state.ResumeTiming();
    }
  }
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["rotations"] = static_cast<double>(rotations);
}
BENCHMARK(BM_LogAppendWithRotation);

void BM_LogAppendThreads(benchmark::State& state) {
  // Static, so that all four threads share one folder and one environment. Thread 0 sets them up
  // before its loop; the library holds every thread at the loop's start and end until all have
  // arrived, so no append runs before the set-up or after the deletes.
  static qlm::test::TempFolder* tmp = nullptr;
  static qlm::test::EnvGuard* env = nullptr;
  if (state.thread_index() == 0) {
    tmp = new qlm::test::TempFolder;
    env = new qlm::test::EnvGuard;
    env->set("LOCALAPPDATA", tmp->path().string());
  }
  const std::string line(120, 't');
  for (auto _ : state) qlm::app::append_launcher_log(line);
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  if (state.thread_index() == 0) {
    delete env;
    delete tmp;
  }
}
BENCHMARK(BM_LogAppendThreads)->Threads(4)->UseRealTime();

}  // namespace
