#pragma once
// Calls its function once the earliest instant scheduled has come, on a thread of its own that
// starts with the first schedule and is joined when the timer goes.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace qlm::qlmid {

class DeadlineTimer {
 public:
  using Clock = std::chrono::steady_clock;
  explicit DeadlineTimer(std::function<void()> due) : due_(std::move(due)) {}
  ~DeadlineTimer();
  DeadlineTimer(const DeadlineTimer&) = delete;
  DeadlineTimer& operator=(const DeadlineTimer&) = delete;

  void schedule(Clock::time_point when);

 private:
  void run();
  std::function<void()> due_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::optional<Clock::time_point> next_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace qlm::qlmid
