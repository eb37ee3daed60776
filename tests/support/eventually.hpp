#pragma once
// Waiting in tests for something another thread does: the condition polled every 10 ms for up
// to 20 s.
#include <chrono>
#include <thread>

namespace qlm::test {

template <typename F>
bool eventually(F condition) {
  for (int i = 0; i < 2000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

}  // namespace qlm::test
