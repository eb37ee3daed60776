#pragma once
// Runs a job on the main thread and waits for its result, as window requests from worker
// threads must. None when the event loop does not run the job in time (it has ended).
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <type_traits>

#include "framework/app.hpp"

namespace qlm::app {

template <class F>
auto run_on_main(fw::App& app, F&& job, std::chrono::milliseconds limit = std::chrono::seconds(10))
    -> std::optional<std::invoke_result_t<F>> {
  using R = std::invoke_result_t<F>;
  if (app.on_main_thread()) return job();
  auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(job));
  auto done = task->get_future();
  // The posted closure holds the job alone: a loop that has ended drops it unrun, which breaks
  // the promise, so the wait ends at once instead of at the limit.
  app.post_main([task = std::move(task)] { (*task)(); });
  if (done.wait_for(limit) != std::future_status::ready) return std::nullopt;
  try {
    return done.get();
  } catch (...) {
    return std::nullopt;  // the loop dropped the job unrun
  }
}

}  // namespace qlm::app
