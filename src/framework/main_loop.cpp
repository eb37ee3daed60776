#include "framework/main_loop.hpp"

namespace qlm::fw {

bool QueueLoop::post(std::function<void()> fn) {
  {
    std::lock_guard lock(mutex_);
    if (!quit_) {
      queue_.push_back(std::move(fn));
      cv_.notify_one();
      return true;
    }
  }
  fn = nullptr;  // the refused closure goes here, outside the lock
  return false;
}

void QueueLoop::run() {
  for (;;) {
    std::function<void()> fn;
    std::deque<std::function<void()>> dropped;
    bool quitting = false;
    {
      std::unique_lock lock(mutex_);
      cv_.wait(lock, [&] { return quit_ || !queue_.empty(); });
      if (quit_) {
        quitting = true;
        dropped.swap(queue_);
      } else {
        fn = std::move(queue_.front());
        queue_.pop_front();
      }
    }
    if (quitting) {
      // Destroyed in order, outside the lock; what they post meanwhile is refused.
      while (!dropped.empty()) dropped.pop_front();
      return;
    }
    if (fn) fn();
  }
}

void QueueLoop::quit() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  cv_.notify_all();
}

bool QueueLoop::ended() {
  std::lock_guard lock(mutex_);
  return quit_;
}

}  // namespace qlm::fw
