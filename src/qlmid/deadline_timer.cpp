#include "qlmid/deadline_timer.hpp"

#include "platform/named_thread.hpp"

namespace qlm::qlmid {

DeadlineTimer::~DeadlineTimer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void DeadlineTimer::schedule(Clock::time_point when) {
  {
    std::lock_guard lock(mutex_);
    if (!next_ || when < *next_) next_ = when;
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  }
  cv_.notify_all();
}

void DeadlineTimer::run() {
  platform::name_this_thread("qlmid-deadline");
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (!next_) {
      cv_.wait(lock, [&] { return stopping_ || next_.has_value(); });
      continue;
    }
    const auto when = *next_;
    if (cv_.wait_until(lock, when, [&] { return stopping_ || !next_ || *next_ < when; })) continue;
    next_.reset();
    lock.unlock();
    due_();
    lock.lock();
  }
}

}  // namespace qlm::qlmid
