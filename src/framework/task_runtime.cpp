#include "framework/task_runtime.hpp"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace qlm::fw {
namespace {

// A worker idle this long ends; the next job starts a new one (a few tens of microseconds).
constexpr std::chrono::milliseconds kIdleExit{2000};

// One chain of repeated steps; whoever lets go of it last (the step that answered false, or the
// drop of a task not yet due) tells its owner that it ended.
struct Chain {
  std::function<bool()> step;
  std::function<void()> ended;
  Chain(std::function<bool()> s, std::function<void()> e) : step(std::move(s)), ended(std::move(e)) {}
  Chain(const Chain&) = delete;
  Chain& operator=(const Chain&) = delete;
  ~Chain() {
    if (ended) ended();
  }
};

void schedule_step(TaskRuntime& runtime, std::chrono::milliseconds delay, std::chrono::milliseconds interval,
                   const std::shared_ptr<AppLink>& link, std::shared_ptr<Chain> chain) {
  runtime.spawn_after(delay, link, [&runtime, interval, link, chain = std::move(chain)] {
    if (chain->step()) schedule_step(runtime, interval, interval, link, chain);
  });
}

}  // namespace

TaskRuntime::TaskRuntime(unsigned task_threads, unsigned blocking_threads)
    : tasks_({"qlm-task-", task_threads, kIdleExit, ElasticPool::AtShutdown::drop}),
      blocking_({"qlm-block-", blocking_threads, kIdleExit, ElasticPool::AtShutdown::drop}),
      timer_({"qlm-timer-", 1, kIdleExit, ElasticPool::AtShutdown::drop}) {}

TaskRuntime::~TaskRuntime() { shutdown(); }

TaskRuntime& TaskRuntime::shared() {
  // Tasks wait on blocking work, so the task pool is sized for waiting, not for CPU work.
  static TaskRuntime runtime(std::max(8u, std::thread::hardware_concurrency()), 64);
  return runtime;
}

void TaskRuntime::spawn(std::function<void()> task) {
  // A task that aborts ends alone; its call is answered by its reply's destructor.
  tasks_.post(std::move(task));
}

void TaskRuntime::spawn_after(std::chrono::milliseconds delay, std::shared_ptr<AppLink> link,
                              std::function<void()> task) {
  if (!link) return;
  const auto due = std::chrono::steady_clock::now() + std::max(delay, std::chrono::milliseconds(0));
  bool start_timer = false;
  {
    std::lock_guard lock(delayed_mutex_);
    // Looked at under the lock: a teardown closes the link before it drops the application's
    // tasks, so none slips in after the drop. A task refused here goes unrun, outside the lock.
    if (delayed_stopping_ || !link->open()) return;
    delayed_.emplace(due, Delayed{std::move(link), std::move(task)});
    start_timer = !timer_running_;
    timer_running_ = true;
  }
  delayed_changed_.notify_one();
  if (start_timer && !timer_.post([this] { run_timer(); })) {
    std::lock_guard lock(delayed_mutex_);
    timer_running_ = false;
  }
}

void TaskRuntime::repeat_after(std::chrono::milliseconds first, std::chrono::milliseconds interval,
                               std::shared_ptr<AppLink> link, std::function<bool()> step,
                               std::function<void()> ended) {
  schedule_step(*this, first, interval, link, std::make_shared<Chain>(std::move(step), std::move(ended)));
}

void TaskRuntime::run_timer() {
  std::unique_lock lock(delayed_mutex_);
  while (!delayed_stopping_ && !delayed_.empty()) {
    const auto due = delayed_.begin()->first;
    if (std::chrono::steady_clock::now() < due) {
      delayed_changed_.wait_until(lock, due);
      continue;
    }
    auto entry = std::move(delayed_.extract(delayed_.begin()).mapped());
    lock.unlock();
    // A task whose application went after it fell due is dropped at its start.
    (void)tasks_.post([link = std::move(entry.link), task = std::move(entry.task)] {
      if (link->open()) task();
    });
    lock.lock();
  }
  timer_running_ = false;
}

void TaskRuntime::end_delayed(const AppLink& link) {
  std::vector<Delayed> dropped;  // destroyed after the lock is let go: their captures may call back
  {
    std::lock_guard lock(delayed_mutex_);
    for (auto it = delayed_.begin(); it != delayed_.end();) {
      if (it->second.link.get() == &link) {
        dropped.push_back(std::move(it->second));
        it = delayed_.erase(it);
      } else {
        ++it;
      }
    }
  }
  delayed_changed_.notify_one();
}

void TaskRuntime::shutdown() {
  std::multimap<std::chrono::steady_clock::time_point, Delayed> dropped;
  {
    std::lock_guard lock(delayed_mutex_);
    delayed_stopping_ = true;
    dropped.swap(delayed_);
  }
  delayed_changed_.notify_all();
  timer_.shutdown();
  dropped.clear();
  // Tasks still queued at shutdown are abandoned; their calls are answered by their replies.
  // Running tasks finish first, and the blocking pool stays up until they have, so the blocking
  // work they wait for still runs and their wait ends.
  tasks_.shutdown();
  blocking_.shutdown();
}

}  // namespace qlm::fw
