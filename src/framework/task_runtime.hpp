#pragma once
// The shared task runtime: a pool of worker threads for command tasks and a separate bounded pool
// for blocking work, so slow file or network steps never starve the tasks that wait on them. Both
// start their threads as work comes and let them go when idle.
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <type_traits>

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
  ElasticPool tasks_;
  ElasticPool blocking_;
};

}  // namespace qlm::fw
