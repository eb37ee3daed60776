#include "framework/elastic_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "framework/task_runtime.hpp"
#include "support/thread_name.hpp"

namespace qlm {
namespace {

using namespace std::chrono_literals;
using fw::ElasticPool;

bool eventually(const std::function<bool()>& check, std::chrono::milliseconds limit = 10s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!check()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

std::string thread_name() { return test::this_thread_name(); }

TEST(ElasticPool, StartsAThreadOnlyForWorkThatWaitsAndUpToItsBound) {
  ElasticPool pool({"qlm-test-", 3, 10s, ElasticPool::AtShutdown::drop});
  EXPECT_EQ(pool.threads(), 0u);  // nothing started before there is work

  std::promise<void> release;
  auto gate = release.get_future().share();
  std::atomic<int> running = 0, done = 0;
  std::mutex names_mutex;
  std::set<std::string> names;
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(pool.post([&, gate] {
      {
        std::lock_guard lock(names_mutex);
        names.insert(thread_name());
      }
      ++running;
      gate.wait();
      ++done;
    }));
  }
  // Three run at once; two wait for a worker.
  ASSERT_TRUE(eventually([&] { return running == 3; }));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(running, 3);
  EXPECT_EQ(pool.threads(), 3u);
  release.set_value();
  ASSERT_TRUE(eventually([&] { return done == 5; }));
  EXPECT_EQ(names, (std::set<std::string>{"qlm-test-0", "qlm-test-1", "qlm-test-2"}));

  // Jobs one after another reuse the idle worker instead of starting more.
  for (int i = 0; i < 20; ++i) {
    std::promise<void> ran;
    pool.post([&] { ran.set_value(); });
    ran.get_future().wait();
  }
  EXPECT_EQ(pool.threads(), 3u);
}

TEST(ElasticPool, AnIdleWorkerEndsAndTheNextJobStartsOneAgain) {
  ElasticPool pool({"qlm-test-", 4, 30ms, ElasticPool::AtShutdown::drop});
  std::promise<std::string> first;
  pool.post([&] { first.set_value(thread_name()); });
  EXPECT_EQ(first.get_future().get(), "qlm-test-0");
  ASSERT_TRUE(eventually([&] { return pool.threads() == 0; }));

  std::promise<std::string> again;
  pool.post([&] { again.set_value(thread_name()); });
  EXPECT_EQ(again.get_future().get(), "qlm-test-0");  // the freed slot's name
}

TEST(ElasticPool, AThrowingJobEndsAloneAndThePoolGoesOn) {
  ElasticPool pool({"qlm-test-", 1, 10s, ElasticPool::AtShutdown::drop});
  pool.post([] { throw std::runtime_error("fault"); });
  std::promise<void> ran;
  pool.post([&] { ran.set_value(); });
  EXPECT_EQ(ran.get_future().wait_for(10s), std::future_status::ready);
}

TEST(ElasticPool, ShutdownDropsOrRunsTheQueuedJobsAndTakesNoMore) {
  for (auto mode : {ElasticPool::AtShutdown::drop, ElasticPool::AtShutdown::run}) {
    ElasticPool pool({"qlm-test-", 1, 10s, mode});
    std::promise<void> release;
    std::promise<void> started;
    pool.post([&, gate = release.get_future().share()] {
      started.set_value();
      gate.wait();
    });
    started.get_future().wait();
    std::atomic<bool> queued_ran = false;
    auto dropped = std::make_shared<int>(0);
    std::weak_ptr<int> watch = dropped;
    pool.post([&queued_ran, held = std::move(dropped)] { queued_ran = true; });
    std::thread stopper([&] { pool.shutdown(); });
    std::this_thread::sleep_for(20ms);
    release.set_value();  // the running job ends; shutdown waits for it
    stopper.join();
    EXPECT_EQ(queued_ran, mode == ElasticPool::AtShutdown::run);
    EXPECT_TRUE(watch.expired());  // dropped or run, what it held is gone
    EXPECT_EQ(pool.threads(), 0u);
    EXPECT_FALSE(pool.post([] {}));
  }
}

TEST(TaskRuntime, BlockingWorkAfterShutdownIsAnsweredAsAborted) {
  fw::TaskRuntime runtime(2, 2);
  EXPECT_EQ(runtime.run_blocking([] { return 7; }), 7);
  EXPECT_FALSE(runtime.run_blocking([]() -> int { throw std::runtime_error("fault"); }));
  runtime.shutdown();
  EXPECT_FALSE(runtime.run_blocking([] { return 7; }));
}

}  // namespace
}  // namespace qlm
