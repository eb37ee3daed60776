#pragma once
// A weak hold on the application for work that may outlive it (worker threads, completion steps,
// timers): `with` runs its step while the application stands and does nothing once it is gone;
// the application's teardown waits for the steps that run.
#include <condition_variable>
#include <mutex>
#include <type_traits>
#include <utility>

namespace qlm::fw {

class App;

class AppLink {
 public:
  explicit AppLink(App* app) : app_(app) {}
  AppLink(const AppLink&) = delete;
  AppLink& operator=(const AppLink&) = delete;

  // Runs `step(app)` and answers true while the application stands; false, with nothing run,
  // once it is gone. The teardown waits for a running step, so a step waits on the main thread
  // only through calls that give up once the event loop has ended (`app::run_on_main`, window
  // requests).
  template <class F>
  bool with(F&& step) {
    App* app = enter();
    if (!app) return false;
    struct Leave {
      AppLink& link;
      ~Leave() { link.leave(); }
    } leave{*this};
    std::forward<F>(step)(*app);
    return true;
  }

  // What `step(app)` answers while the application stands; an empty answer (none, null, false)
  // once it is gone.
  template <class F>
  std::invoke_result_t<F&, App&> read(F&& step) {
    std::invoke_result_t<F&, App&> answer{};
    (void)with([&](App& app) { answer = step(app); });
    return answer;
  }

  // Whether the application still stands (it may go right after).
  bool open() {
    std::lock_guard lock(mutex_);
    return app_ != nullptr;
  }

  // Later steps do nothing; waits until the running ones have returned. Called by the teardown.
  void close() {
    std::unique_lock lock(mutex_);
    app_ = nullptr;
    idle_.wait(lock, [this] { return users_ == 0; });
  }

 private:
  App* enter() {
    std::lock_guard lock(mutex_);
    if (app_) ++users_;
    return app_;
  }
  void leave() {
    std::lock_guard lock(mutex_);
    if (--users_ == 0) idle_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable idle_;
  App* app_;
  unsigned users_ = 0;
};

}  // namespace qlm::fw
