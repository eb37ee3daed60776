#pragma once
// The headless backend: no window on screen; each window is a listener on 127.0.0.1 that serves
// its page, the assets, the command channel and the event stream to a real browser or a script.
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/backend.hpp"
#include "framework/main_loop.hpp"

namespace qlm::fw::headless {

class WindowServer;

struct HeadlessOptions {
  std::optional<int> main_port;                   // QLM_HEADLESS_PORT
  std::optional<std::filesystem::path> ready_file;  // QLM_HEADLESS_READY
  std::optional<std::filesystem::path> prompts;     // QLM_HEADLESS_PROMPTS
  std::optional<std::filesystem::path> opened;      // QLM_HEADLESS_OPENED: opened addresses are appended here
  static HeadlessOptions from_environment();
};

class HeadlessBackend final : public Backend {
 public:
  explicit HeadlessBackend(HeadlessOptions options);
  ~HeadlessBackend() override;

  std::string_view name() const override { return "headless"; }
  void post(std::function<void()> fn) override { loop_.post(std::move(fn)); }
  void run_loop() override { loop_.run(); }
  void quit_loop() override { loop_.quit(); }
  bool loop_ended() { return loop_.ended(); }
  std::expected<std::shared_ptr<Window>, std::string> create_window(App& app, const WindowDecl& decl) override;
  void emit(std::string_view label, std::string_view event, const Json& payload) override;
  PromptAnswer prompt(const PromptRequest& request) override;
  std::expected<void, std::string> open_url(std::string_view url) override;
  // One monitor of scale 1 everywhere.
  std::optional<double> monitor_scale_at(int, int) const override { return 1.0; }
  std::optional<std::string> prepare_window_origin(std::string_view label) override;

  // Called by a window server when its window is gone.
  void forget(const std::string& label);

 private:
  void write_ready_file();

  HeadlessOptions options_;
  QueueLoop loop_;
  App* app_ = nullptr;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<WindowServer>> servers_;
  // Listeners started for windows not created yet (their origin was needed first).
  std::map<std::string, std::shared_ptr<WindowServer>, std::less<>> prepared_;
  std::mutex prompts_mutex_;
  std::optional<std::vector<Json>> prompt_answers_;
  std::size_t next_prompt_ = 0;
};

}  // namespace qlm::fw::headless
