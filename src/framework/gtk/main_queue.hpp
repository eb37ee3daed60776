#pragma once
// Closures for the GTK main loop, posted from any thread and run in order by one idle source.
// Shared by whatever may post late (a command's answer from a worker thread): once closed, with
// the backend gone, posts are dropped instead of reaching freed objects.
#include <chrono>
#include <deque>
#include <expected>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace qlm::fw::gtk {

class MainQueue {
 public:
  MainQueue() = default;
  ~MainQueue();
  MainQueue(const MainQueue&) = delete;
  MainQueue& operator=(const MainQueue&) = delete;

  // False when the queue is closed (the closure is dropped).
  bool post(std::function<void()> fn);
  // Drops what is queued and every later post; the queued closures are destroyed here.
  void close();
  bool closed() const;

 private:
  static int drain(void* self);

  mutable std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
  unsigned source_ = 0;
  bool closed_ = false;
};

// Runs `fn` on the main thread through `queue` and waits for its result; at once when already
// there. Only the queue is touched, so a caller that holds it may ask after its backend is gone.
template <typename T>
[[nodiscard]] std::expected<T, std::string> call_through(MainQueue& queue, std::thread::id main_thread,
                                                         std::function<std::expected<T, std::string>()> fn) {
  if (std::this_thread::get_id() == main_thread) return fn();
  auto result = std::make_shared<std::promise<std::expected<T, std::string>>>();
  auto done = result->get_future();
  if (!queue.post([fn = std::move(fn), result] { result->set_value(fn()); }))
    return std::unexpected("the event loop has ended");
  // A request posted as the loop ends never runs: give up rather than hang the caller.
  if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
    return std::unexpected("the window did not answer");
  try {
    return done.get();
  } catch (const std::future_error&) {
    return std::unexpected("the event loop has ended");  // the closed queue dropped it unrun
  }
}

}  // namespace qlm::fw::gtk
