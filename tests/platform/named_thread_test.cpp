#include "platform/named_thread.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace qlm::platform {
namespace {

using namespace std::chrono_literals;

// Threads that end as soon as they start, started from several threads at once: the way a
// thread's record could be handed to two later threads, each body ran twice or never, and the
// process crashed.
TEST(NamedThreads, ThreadsThatEndAtOnceEachRunTheirOwnBodyOnce) {
  constexpr int kThreads = 3000;
  constexpr int kStarters = 4;
  struct Runs {
    std::unique_ptr<std::atomic<int>[]> of = std::make_unique<std::atomic<int>[]>(kThreads);
    std::atomic<int> done{0};
  };
  auto runs = std::make_shared<Runs>();  // the threads may outlive a failed case
  std::atomic<int> refused{0};
  // Bodies that never run would hold the starters' pacing for good: every wait ends here.
  const auto until = std::chrono::steady_clock::now() + 60s;
  std::vector<std::thread> starters;
  for (int s = 0; s < kStarters; ++s) {
    starters.emplace_back([&, s] {
      for (int i = s, n = 1; i < kThreads; i += kStarters, ++n) {
        if (!spawn_named_thread("short-lived", [runs, i] {
              runs->of[i].fetch_add(1);
              runs->done.fetch_add(1);
            }))
          ++refused;
        // A few alive at a time: the system's thread limit is not what is tested.
        while (n - runs->done.load() / kStarters > 3) {
          if (std::chrono::steady_clock::now() >= until) return;
          std::this_thread::sleep_for(100us);
        }
      }
    });
  }
  for (auto& t : starters) t.join();
  ASSERT_EQ(refused.load(), 0);
  while (runs->done.load() < kThreads && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(10ms);
  int not_once = 0;
  for (int i = 0; i < kThreads; ++i) not_once += runs->of[i].load() != 1;
  EXPECT_EQ(runs->done.load(), kThreads);
  EXPECT_EQ(not_once, 0) << "bodies that ran twice or never";
}

}  // namespace
}  // namespace qlm::platform
