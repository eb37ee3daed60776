/*
 * Checks the gate that lets one preparation run at a time: a taker gets the permit or an empty
 * result at once, and the permit gives the gate back on release or destruction.
 */
#include "app/prepare_gate.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace qlm::app {
namespace {

TEST(PrepareGate, OnePermitTriedNeverWaitedFor) {
  EXPECT_FALSE(prepare_gate_held());
  {
    auto permit = try_take_prepare_gate();
    ASSERT_TRUE(permit);
    EXPECT_TRUE(prepare_gate_held());
    EXPECT_FALSE(try_take_prepare_gate());
    // Turns an empty attempt into the launch error; a permit that was obtained passes through, as
    // `again` shows below.
    EXPECT_EQ(already_preparing_error(try_take_prepare_gate()).error().text, "CORE_LAUNCH_ALREADY_PREPARING");
    PreparePermit moved = std::move(*permit);
    permit.reset();  // the moved-from permit gives nothing back
    EXPECT_TRUE(prepare_gate_held());
    moved.release();
    EXPECT_FALSE(prepare_gate_held());
    moved.release();  // once only
    auto again = already_preparing_error(try_take_prepare_gate());
    ASSERT_TRUE(again);
  }
  // `again` held the permit until the block ended, and its destructor freed the gate.
  EXPECT_FALSE(prepare_gate_held());
}

TEST(PrepareGate, ManyTakersAtOnceGetOnePermit) {
  std::atomic<int> taken{0};
  std::atomic<bool> go{false};
  // Kept outside the threads: a permit dropped inside its thread would free the gate, and a later
  // thread could then take it as well.
  std::vector<std::optional<PreparePermit>> permits(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] {
      while (!go) std::this_thread::yield();
      permits[i] = try_take_prepare_gate();
      if (permits[i]) ++taken;
    });
  go = true;
  for (auto& t : threads) t.join();
  EXPECT_EQ(taken.load(), 1);
}

}  // namespace
}  // namespace qlm::app
