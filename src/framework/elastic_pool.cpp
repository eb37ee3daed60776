#include "framework/elastic_pool.hpp"

#include <algorithm>
#include <thread>

#include "platform/named_thread.hpp"

namespace qlm::fw {

// Takes the oldest job and runs it outside the lock; what it held is gone before the lock is
// taken again. A job that throws ends alone.
void ElasticPool::run_next(std::unique_lock<std::mutex>& lock) {
  auto job = std::move(jobs_.front());
  jobs_.pop_front();
  lock.unlock();
  try {
    job();
  } catch (...) {
  }
  job = nullptr;
  lock.lock();
}

ElasticPool::ElasticPool(Options options) : options_(std::move(options)) {}

ElasticPool::~ElasticPool() { shutdown(); }

bool ElasticPool::post(std::function<void()> job) {
  std::lock_guard lock(mutex_);
  if (stopping_) return false;
  jobs_.push_back(std::move(job));
  // Every idle worker takes one job; only jobs beyond them need a new worker.
  if (jobs_.size() > idle_ && alive_ < options_.max_threads && start_worker()) return true;
  wake_.notify_one();
  return true;
}

bool ElasticPool::start_worker() {
  auto free = std::find(slots_.begin(), slots_.end(), false);
  const auto slot = static_cast<unsigned>(free - slots_.begin());
  if (free == slots_.end())
    slots_.push_back(true);
  else
    *free = true;
  if (!platform::spawn_named_thread(options_.name_prefix + std::to_string(slot),
                                    [this, slot] { work(slot); })) {
    // No thread to be had: the queued job waits for a worker that is already there.
    slots_[slot] = false;
    return false;
  }
  ++alive_;
  return true;
}

void ElasticPool::work(unsigned slot) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (jobs_.empty() && !stopping_) {
      ++idle_;
      const bool woken =
          wake_.wait_for(lock, options_.idle_exit, [this] { return stopping_ || !jobs_.empty(); });
      --idle_;
      if (!woken) break;  // idle long enough
    }
    if (stopping_ && (options_.at_shutdown == AtShutdown::drop || jobs_.empty())) break;
    if (!jobs_.empty()) run_next(lock);
  }
  slots_[slot] = false;
  --alive_;
  // The pool may be destroyed as soon as the lock is released: nothing of it is touched after.
  ended_.notify_all();
}

void ElasticPool::shutdown() {
  std::deque<std::function<void()>> dropped;
  {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    if (options_.at_shutdown == AtShutdown::drop) dropped.swap(jobs_);
    wake_.notify_all();
    ended_.wait(lock, [this] { return alive_ == 0; });
    // Jobs left with no worker to run them (none could be started) run here.
    while (!jobs_.empty()) run_next(lock);
  }
  // Outside the lock: a dropped job's destructor may answer its call.
}

std::size_t ElasticPool::threads() const {
  std::lock_guard lock(mutex_);
  return alive_;
}

}  // namespace qlm::fw
