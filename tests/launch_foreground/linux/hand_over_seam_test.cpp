// Linux has no hook for another process's windows: the hand-over only resets its record, so a
// later restore touches nothing.
#include <gtest/gtest.h>

#include "launch/foreground/foreground.hpp"

namespace qlm::launch {
namespace {

TEST(ForegroundHandOverSeam, TheHandOverResetsItsRecord) {
  launcher_minimised_for_game().store(true);
  hand_over_foreground(nullptr, platform::kNoFile, 4242);
  EXPECT_FALSE(launcher_minimised_for_game().load());
}

}  // namespace
}  // namespace qlm::launch
