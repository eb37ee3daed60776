// The task runtime's delayed door against a real application: a task runs once its delay has
// passed, a task not yet due when its application goes is dropped unrun at once, and the
// teardown never waits out a delay; repeated steps end with their application too.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "framework/hosted_app.hpp"
#include "framework/task_runtime.hpp"
#include "support/eventually.hpp"

namespace qlm {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Set when the closure that holds it is destroyed, run or not.
struct Dropped {
  std::shared_ptr<std::atomic<bool>> flag = std::make_shared<std::atomic<bool>>(false);
  struct Mark {
    std::shared_ptr<std::atomic<bool>> flag;
    ~Mark() { flag->store(true); }
  };
  std::shared_ptr<Mark> mark() const { return std::make_shared<Mark>(flag); }
};

TEST(DelayedTasks, RunInTheOrderTheyFallDueAndNotBefore) {
  test::HostedApp host({});
  auto& runtime = host.app().runtime();
  struct Ran {
    std::atomic<int> order{0};
    std::atomic<int> late_at{-1}, early_at{-1};
    std::atomic<Clock::rep> late_time{0};
  };
  auto ran = std::make_shared<Ran>();
  const auto start = Clock::now();
  runtime.spawn_after(300ms, host.app().link(), [ran] {
    ran->late_time = Clock::now().time_since_epoch().count();
    ran->late_at = ran->order++;
  });
  runtime.spawn_after(50ms, host.app().link(), [ran] { ran->early_at = ran->order++; });
  ASSERT_TRUE(test::eventually([&] { return ran->late_at.load() >= 0; })) << "the later task never ran";
  EXPECT_EQ(ran->early_at.load(), 0);
  EXPECT_EQ(ran->late_at.load(), 1);
  EXPECT_GE(Clock::time_point(Clock::duration(ran->late_time.load())) - start, 300ms);
}

TEST(DelayedTasks, ATaskNotYetDueIsDroppedUnrunWhenItsApplicationGoes) {
  auto host = std::make_unique<test::HostedApp>(std::vector<fw::CommandDecl>{});
  std::atomic<bool> ran{false};
  Dropped dropped;
  host->app().runtime().spawn_after(1h, host->app().link(), [&ran, mark = dropped.mark()] { ran = true; });
  // The application of another test stays: only this one's tasks go with it.
  test::HostedApp other({});
  std::atomic<bool> other_ran{false};
  other.app().runtime().spawn_after(100ms, other.app().link(), [&other_ran] { other_ran = true; });
  std::shared_ptr<fw::AppLink> link = host->app().link();
  EXPECT_FALSE(dropped.flag->load());
  host.reset();
  EXPECT_TRUE(dropped.flag->load()) << "the teardown kept the task that was not due";
  EXPECT_FALSE(ran.load());
  // Nor does one handed in later, through the link that outlived its application.
  Dropped late;
  fw::TaskRuntime::shared().spawn_after(0ms, link, [&ran, mark = late.mark()] { ran = true; });
  EXPECT_TRUE(late.flag->load());
  EXPECT_TRUE(test::eventually([&] { return other_ran.load(); })) << "the other application's task never ran";
  EXPECT_FALSE(ran.load());
}

TEST(DelayedTasks, TheTeardownDoesNotWaitOutADelayNorARepeatingChain) {
  auto host = std::make_unique<test::HostedApp>(std::vector<fw::CommandDecl>{});
  auto& runtime = host->app().runtime();
  runtime.spawn_after(1h, host->app().link(), [] {});
  std::atomic<int> steps{0};
  std::promise<void> chain_ended;
  runtime.repeat_after(
      0ms, 1h, host->app().link(), [&steps] { return ++steps < 100; },
      [&chain_ended] { chain_ended.set_value(); });
  ASSERT_TRUE(test::eventually([&] { return steps.load() == 1; })) << "the first step never ran";
  auto teardown = std::async(std::launch::async, [&host] { host.reset(); });
  ASSERT_EQ(teardown.wait_for(60s), std::future_status::ready) << "the teardown waited for a delayed task";
  EXPECT_EQ(chain_ended.get_future().wait_for(0s), std::future_status::ready)
      << "the chain did not tell that it ended";
  EXPECT_EQ(steps.load(), 1);
}

TEST(DelayedTasks, ARepeatingChainEndsOnceWhenItsStepSaysSo) {
  test::HostedApp host({});
  std::atomic<int> steps{0}, ended{0};
  host.app().runtime().repeat_after(
      0ms, 10ms, host.app().link(), [&steps] { return ++steps < 3; }, [&ended] { ++ended; });
  ASSERT_TRUE(test::eventually([&] { return ended.load() == 1; })) << "the chain never ended";
  EXPECT_EQ(steps.load(), 3);
  EXPECT_EQ(ended.load(), 1);
}

}  // namespace
}  // namespace qlm
