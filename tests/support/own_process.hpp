#pragma once
// For the few tests of what the launcher does once per process (its whole setup fills the
// process-wide slots and starts threads that live until the process ends): the test body runs
// in a fresh process of the same test binary, which GoogleTest starts by executing the binary
// again for this one test, so the binary's other tests neither see nor leave that state. The
// child's failures are printed as usual and fail the test through its exit code.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace qlm::test {

template <typename F>
void in_own_process(F body) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        body();
        std::fflush(stdout);
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "")
      << "the test failed in its own process (its failures are printed above)";
}

}  // namespace qlm::test
