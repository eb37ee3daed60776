#pragma once
// The headless backend: no window on screen; each window is a listener on 127.0.0.1 that serves
// its page, the assets, the command channel and the event stream to a real browser or a script.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/backend.hpp"
#include "framework/headless/page_prompts.hpp"
#include "framework/headless/question_page.hpp"
#include "framework/headless/window_presenter.hpp"
#include "framework/main_loop.hpp"

namespace qlm::fw::headless {

class WindowServer;

struct HeadlessOptions {
  std::optional<int> main_port;                     // QLM_HEADLESS_PORT
  std::optional<std::filesystem::path> ready_file;  // QLM_HEADLESS_READY
  std::optional<std::filesystem::path> prompts;     // QLM_HEADLESS_PROMPTS
  std::optional<std::filesystem::path> opened;      // QLM_HEADLESS_OPENED: opened addresses are appended here
  // The player's own run (no scripted prompts): prompts are shown in the main window's page and
  // the other windows are handed to it to open. Off, a prompt without a scripted answer is
  // cancelled and the windows are only listed in the ready file.
  bool page_prompts = false;
  // Shows the prompts as the system's own dialogs instead of in the main page (scripted answers
  // still come first).
  NativePrompter native_prompts;
  // Shows the windows instead of the main page (a system browser's application windows, say).
  std::shared_ptr<WindowPresenter> presenter;
  // How long a one-time address opens its window (the ready file's too, which is then renewed).
  std::chrono::milliseconds open_code_lifetime{std::chrono::minutes(1)};
  // The least time between two opens of one window that the main page asks for.
  std::chrono::milliseconds reopen_interval{std::chrono::seconds(3)};
  static HeadlessOptions from_environment();
};

class HeadlessBackend final : public Backend {
 public:
  explicit HeadlessBackend(HeadlessOptions options);
  ~HeadlessBackend() override;

  std::string_view name() const override { return "headless"; }
  void post(std::function<void()> fn) override { loop_.post(std::move(fn)); }
  void run_loop() override { loop_.run(); }
  void quit_loop() override {
    stop_renewing();
    page_prompts_.close();  // a prompt still open ends as cancelled
    end_questions(true);
    loop_.quit();
  }
  bool loop_ended() { return loop_.ended(); }
  [[nodiscard]] std::expected<std::shared_ptr<Window>, std::string> create_window(
      App& app, const WindowDecl& decl) override;
  void emit(std::string_view label, std::string_view event, const Json& payload) override;
  PromptAnswer prompt(const PromptRequest& request) override;
  [[nodiscard]] std::expected<void, std::string> open_url(std::string_view url) override;
  // One monitor everywhere, of the main page's scale (1 until it says).
  std::optional<double> monitor_scale_at(int, int) const override;
  std::optional<std::string> prepare_window_origin(std::string_view label) override;

  // Ends the question waiting in its window, as cancelled; `for_good`: and every later one.
  void end_questions(bool for_good);
  // Called by a window server when its window is gone.
  void forget(const std::string& label);
  // Called by a window server asked to focus its window.
  void bring_to_front(const std::string& label) {
    if (presenter_) presenter_->bring_to_front(label);
  }
  // Called by a window server asked to minimise its window or to bring it back.
  void set_minimized(const std::string& label, bool minimized) {
    if (presenter_) presenter_->set_minimized(label, minimized);
  }
  void set_maximized(const std::string& label, bool maximized) {
    if (presenter_) presenter_->set_maximized(label, maximized);
  }
  // For the main page's host stream: what a page that connects is told first, its answer to a
  // prompt, and its ask to open another window again (the host opens it, the page never learns
  // its address).
  std::vector<HostFrame> host_frames() const;
  PagePrompts::Taken answer_prompt(std::uint64_t id, const Json& answer) {
    return page_prompts_.answer(id, answer);
  }
  PagePresenter::Reopen open_window_again(const std::string& label);
  std::chrono::milliseconds open_code_lifetime() const { return options_.open_code_lifetime; }
  // Called by a window server whose page's event stream came or went.
  void page_connection_changed(const std::string& label);
  // Called by a window server whose ready-file address was used: the file gets the next one.
  void ready_address_used(const std::string& label);

 private:
  void write_ready_file();
  // The thread that renews the ready file's addresses once past their minute (and shows the main
  // window's next one at the terminal while no page of it is open).
  void renew_ready_addresses();
  void stop_renewing();
  // A question of the core in a window of its own that the host opens (the player's own run):
  // no script of the main page can answer it.
  PromptAnswer ask_in_window(const PromptRequest& request);
  // Opens a window's one-time address in the system's browser (true when it took it); where it
  // cannot, a person at the terminal is shown it (never a log).
  bool open_window_address(const std::string& label, const std::string& address);
  // What the system's handler is given (or, in tests, the record of it).
  [[nodiscard]] std::expected<void, std::string> hand_to_system(std::string_view url);
  void show_main_address(WindowServer& main);
  bool send_to_main_page(const HostFrame& frame);
  std::shared_ptr<WindowServer> server_of(const std::string& label);
  std::vector<std::shared_ptr<WindowServer>> all_servers();

  HeadlessOptions options_;
  QueueLoop loop_;
  App* app_ = nullptr;
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<WindowServer>> servers_;
  // Listeners started for windows not created yet (their origin was needed first).
  std::map<std::string, std::shared_ptr<WindowServer>, std::less<>> prepared_;
  // The ready file's one writer at a time: each write takes the windows as they are then and
  // puts them in place before the next write looks, so an older list never lands last.
  std::mutex ready_file_mutex_;
  std::mutex prompts_mutex_;
  std::optional<std::vector<Json>> prompt_answers_;
  std::size_t next_prompt_ = 0;
  PagePrompts page_prompts_{[this](const HostFrame& f) { return send_to_main_page(f); }};
  std::shared_ptr<PagePresenter> page_presenter_;  // the default presenter, when it is the page
  std::shared_ptr<HostQuestion> question_;         // the one waiting in its window; guarded by mutex_
  bool questions_closed_ = false;                  // guarded by mutex_
  std::shared_ptr<WindowPresenter> presenter_;
  std::mutex renew_mutex_;
  std::condition_variable renew_cv_;
  bool renew_stop_ = false;  // guarded by renew_mutex_
  std::thread renew_thread_;
};

}  // namespace qlm::fw::headless
