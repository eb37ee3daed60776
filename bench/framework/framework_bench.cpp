// Round trip of a sync command through the headless host on loopback (goal: median under 1 ms),
// and the start of the launcher binary until its ready file exists (goal: under 150 ms).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "framework/hosted_app.hpp"

extern char** environ;

namespace {

using qlm::fw::Json;

void BM_SyncCommandRoundTrip(benchmark::State& state) {
  // The one command just echoes its locale argument, so the measured time is almost wholly
  // transport, parsing and dispatch.
  qlm::test::HostedApp host(
      {{"set_ui_locale",
        qlm::fw::CommandKind::sync,
        {qlm::fw::text("locale")},
        [](qlm::fw::Call& c) -> qlm::fw::CommandResult { return Json(c.text("locale")); },
        nullptr}});
  auto client = host.client();
  // Keeps one connection for the whole run; otherwise each call would also pay for a TCP connect.
  client.set_keep_alive(true);
  // Without this, small writes could be held back waiting for an acknowledgement, which would
  // swamp a goal of under 1 ms.
  client.set_tcp_nodelay(true);
  const httplib::Headers headers{{"X-QLM-Token", host.token()}};
  for (auto _ : state) {
    auto res = client.Post("/__qlm/ipc/set_ui_locale", headers, R"({"locale":"en"})", "application/json");
    if (!res || res->status != 200) state.SkipWithError("call failed");
  }
}
BENCHMARK(BM_SyncCommandRoundTrip)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_StartToReadyFile(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / ("qlm-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto ready = dir / "ready.json";
  for (auto _ : state) {
    // A ready file left by the previous round would end the wait below at once.
    std::filesystem::remove(ready);
    const std::string ready_env = "QLM_HEADLESS_READY=" + ready.string();
    const std::string app_env = "APPDATA=" + (dir / "roaming").string();
    const std::string local_env = "LOCALAPPDATA=" + (dir / "local").string();
    const std::string run_env = "XDG_RUNTIME_DIR=" + dir.string();
    // This is the child's whole environment; nothing is inherited from the bench. The envp
    // pointers refer into these strings, so the vector must stay unchanged until the spawn.
    std::vector<std::string> env{"QLM_WEBVIEW=headless",       ready_env, app_env, local_env, run_env,
                                 "ASAN_OPTIONS=detect_leaks=0"};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char prog[] = QLM_LAUNCHER_PATH;
    char* argv[] = {prog, nullptr};
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    if (posix_spawn(&pid, prog, nullptr, nullptr, argv, envp.data()) != 0) {
      state.SkipWithError("cannot start the launcher");
      break;
    }
    while (!std::filesystem::exists(ready)) std::this_thread::sleep_for(std::chrono::microseconds(200));
    // The file is polled every 200 microseconds, so a reading may be about 0.2 ms late, little
    // against 150 ms. Killing and reaping the child come after the reading and are not counted;
    // the reap ensures it is gone before the next round removes the ready file.
    const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(elapsed);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  std::filesystem::remove_all(dir);
}
// Manual time makes the library use only the values given to SetIterationTime, and the fixed count
// keeps it to ten launches.
BENCHMARK(BM_StartToReadyFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
