#pragma once
// A real application on the headless backend whose run events go to a test's own exit
// sequence, with the real application context.
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "app/exit_sequence.hpp"
#include "app/main_window.hpp"
#include "app/setup_app.hpp"
#include "framework/headless/headless_backend.hpp"
#include "framework/hosted_app.hpp"

namespace qlm::test {

class FrameApp {
 public:
  explicit FrameApp(app::ExitSequence& sequence, fw::SetupFn setup = nullptr) : sequence_(sequence) {
    fw::Builder builder;
    builder.setup([this, setup](fw::App& a) -> std::expected<void, std::string> {
      auto done = setup ? setup(a) : app::create_main_window(a);
      setup_result_.set_value(done ? std::string() : done.error());
      return done;
    });
    auto built =
        builder.build(ui::build_app_context(test_context_settings()),
                      std::make_unique<fw::headless::HeadlessBackend>(fw::headless::HeadlessOptions{}));
    app_ = std::move(*built);
    thread_ = std::thread([this] {
      exit_code_.set_value(
          app_->run([this](fw::App& a, fw::RunEvent& ev) { sequence_.on_run_event(a, ev); }));
    });
    setup_error_ = setup_result_.get_future().get();
    exit_future_ = exit_code_.get_future().share();
  }
  ~FrameApp() {
    if (exit_future_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) app_->request_exit(0);
    thread_.join();
  }
  fw::App& app() { return *app_; }
  const std::string& setup_error() const { return setup_error_; }
  // The exit code once the event loop has ended, or none within the limit.
  std::optional<int> wait_exit(std::chrono::milliseconds limit) {
    if (exit_future_.wait_for(limit) != std::future_status::ready) return std::nullopt;
    return exit_future_.get();
  }

 private:
  app::ExitSequence& sequence_;
  std::unique_ptr<fw::App> app_;
  std::promise<std::string> setup_result_;
  std::string setup_error_;
  std::promise<int> exit_code_;
  std::shared_future<int> exit_future_;
  std::thread thread_;
};

// Polls `done` every 10 ms up to `limit`.
template <class F>
bool eventually(F&& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

}  // namespace qlm::test
