// The foreground clock of confirmation dialogs: only time in front between two ticks counts, at
// most half a second a step.
#include "framework/foreground_clock.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace qlm::fw {
namespace {

using namespace std::chrono_literals;
using Clock = ForegroundClock::Clock;

struct Tick {
  std::chrono::milliseconds at;
  bool in_front;
};

struct ClockCase {
  const char* name;
  std::vector<Tick> ticks;
  std::chrono::milliseconds counted;
};

TEST(ForegroundClock, CountsOnlyStepsSpentInFrontWithEachStepCapped) {
  const std::vector<ClockCase> cases = {
      {"in front throughout", {{0ms, true}, {200ms, true}, {400ms, true}, {1600ms, true}}, 900ms},
      {"behind at first", {{0ms, false}, {200ms, true}, {400ms, true}}, 200ms},
      {"a step that left the front", {{0ms, true}, {200ms, false}, {400ms, true}, {600ms, true}}, 200ms},
      {"a stalled loop counts half a second", {{0ms, true}, {5000ms, true}}, 500ms},
      {"never in front", {{0ms, false}, {3000ms, false}}, 0ms},
      {"one tick", {{0ms, true}}, 0ms},
  };
  for (const auto& c : cases) {
    ForegroundClock clock;
    const auto start = Clock::now();
    for (const auto& t : c.ticks) clock.tick(t.in_front, start + t.at);
    EXPECT_EQ(clock.accumulated(), c.counted) << c.name;
    EXPECT_FALSE(clock.pressed_at()) << c.name;
  }
}

TEST(ForegroundClock, APressKeepsTheTimeCountedUpToIt) {
  ForegroundClock clock;
  const auto start = Clock::now();
  for (int i = 0; i <= 8; ++i) clock.tick(true, start + i * 200ms);
  clock.press(true, start + 1700ms);
  ASSERT_TRUE(clock.pressed_at());
  EXPECT_EQ(*clock.pressed_at(), 1700ms);
  clock.tick(true, start + 1900ms);
  EXPECT_EQ(*clock.pressed_at(), 1700ms);
}

}  // namespace
}  // namespace qlm::fw
