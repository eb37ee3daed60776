#pragma once
// A count-down latch on a mutex and a condition variable. Not std::latch or std::barrier: on
// Windows, without a futex, g++ 12's library waits for those through its own wait table, and
// cases meeting at one hung there under Wine now and then.
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace qlm::test {

class Latch {
 public:
  explicit Latch(std::ptrdiff_t count) : left_(count) {}
  Latch(const Latch&) = delete;
  Latch& operator=(const Latch&) = delete;

  void count_down() {
    std::lock_guard lock(mutex_);
    if (left_ > 0 && --left_ == 0) all_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex_);
    all_.wait(lock, [&] { return left_ == 0; });
  }
  void arrive_and_wait() {
    count_down();
    wait();
  }

 private:
  std::mutex mutex_;
  std::condition_variable all_;
  std::ptrdiff_t left_;
};

}  // namespace qlm::test
