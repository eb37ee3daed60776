#pragma once
// The shared task runtime: a pool of worker threads for command tasks and a separate bounded pool
// for blocking work, so slow file or network steps never starve the tasks that wait on them. Both
// start their threads as work comes and let them go when idle. Work that waits before it runs
// (a retry, a poll) goes through the delayed door, which ties it to an application: a task not
// yet due when its application goes is dropped unrun, and nobody waits out its delay.
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

#include "framework/app_link.hpp"
#include "framework/elastic_pool.hpp"

namespace qlm::fw {

class TaskRuntime {
 public:
  TaskRuntime(unsigned task_threads, unsigned blocking_threads);
  ~TaskRuntime();
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  // The runtime shared by every command, created on first use.
  static TaskRuntime& shared();

  // Starts a detached task.
  void spawn(std::function<void()> task);

  // Starts `task` as a detached task once `delay` has passed, while the application behind
  // `link` stands. The task reaches the application only through `link` itself. A task not yet
  // due when the application goes (`end_delayed`) or the runtime shuts down is destroyed unrun.
  void spawn_after(std::chrono::milliseconds delay, std::shared_ptr<AppLink> link,
                   std::function<void()> task);
  // Runs `step` after `first`, then again every `interval` for as long as it answers true;
  // `ended` runs once when the chain stops: the step said so, or the chain was dropped with its
  // application or the runtime.
  void repeat_after(std::chrono::milliseconds first, std::chrono::milliseconds interval,
                    std::shared_ptr<AppLink> link, std::function<bool()> step, std::function<void()> ended);
  // Drops, unrun, every delayed task of the application behind `link`; called by its teardown
  // after the link has closed.
  void end_delayed(const AppLink& link);

  // Runs `work` on the blocking pool and waits for it. Empty when the work aborted (it threw) or
  // the runtime is shutting down, which is how a fatal fault in blocking work reaches the command
  // that waited for it.
  template <class F>
  auto run_blocking(F&& work) -> std::optional<std::invoke_result_t<F>> {
    using R = std::invoke_result_t<F>;
    auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(work));
    auto done = task->get_future();
    // The job alone holds the task: dropped unrun (at shutdown), it breaks the promise, so the
    // wait below ends.
    blocking_.post([task = std::move(task)] { (*task)(); });
    try {
      return done.get();
    } catch (...) {
      return std::nullopt;
    }
  }

  // Stops accepting work and joins every thread.
  void shutdown();

 private:
  struct Delayed {
    std::shared_ptr<AppLink> link;
    std::function<void()> task;
  };
  void run_timer();

  ElasticPool tasks_;
  ElasticPool blocking_;
  // The delayed tasks by when they are due, kept by the one timer worker while any waits.
  ElasticPool timer_;
  std::mutex delayed_mutex_;
  std::condition_variable delayed_changed_;
  std::multimap<std::chrono::steady_clock::time_point, Delayed> delayed_;
  bool timer_running_ = false;
  bool delayed_stopping_ = false;
};

}  // namespace qlm::fw
