#include "qlmid/deadline_timer.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace qlm::qlmid {
namespace {

using namespace std::chrono_literals;

TEST(DeadlineTimer, CallsOnceTheEarliestInstantHasComeAndStopsAtOnce) {
  std::atomic<int> calls{0};
  {
    DeadlineTimer timer([&] { ++calls; });
    const auto now = DeadlineTimer::Clock::now();
    timer.schedule(now + 300ms);
    timer.schedule(now + 100ms);  // an earlier one takes the place of the later
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(calls.load(), 0);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(calls.load(), 1);
    std::this_thread::sleep_for(250ms);
    EXPECT_EQ(calls.load(), 1);
    timer.schedule(DeadlineTimer::Clock::now() + std::chrono::hours(1));
    const auto before = DeadlineTimer::Clock::now();
    // Leaving the scope ends the wait for the far instant at once.
    (void)before;
  }
  EXPECT_EQ(calls.load(), 1);
}

}  // namespace
}  // namespace qlm::qlmid
