#include "framework/main_loop.hpp"

namespace qlm::fw {

void QueueLoop::post(std::function<void()> fn) {
  {
    std::lock_guard lock(mutex_);
    if (quit_) return;
    queue_.push_back(std::move(fn));
  }
  cv_.notify_one();
}

void QueueLoop::run() {
  for (;;) {
    std::function<void()> fn;
    {
      std::unique_lock lock(mutex_);
      cv_.wait(lock, [&] { return quit_ || !queue_.empty(); });
      if (quit_) {
        queue_.clear();
        return;
      }
      fn = std::move(queue_.front());
      queue_.pop_front();
    }
    fn();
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
