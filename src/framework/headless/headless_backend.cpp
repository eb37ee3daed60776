/*
 * Serves each window of the app from its own `WindowServer` and answers prompts and address
 * openings for the headless host. `create_window` starts a server or adopts a prepared one,
 * registers it in `servers_`, rewrites the ready file and tells the presenter; `forget` takes it
 * out again. A thread started with the main window renews one-time addresses as they lapse.
 * `mutex_` guards the window maps and the question state, and it is released before a server is
 * stopped or the presenter is called, so that those may call back in here.
 */
#include "framework/headless/headless_backend.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "framework/app.hpp"
#include "framework/headless/window_server.hpp"
#include "platform/atomic_file.hpp"
#include "platform/environment.hpp"
#include "platform/json_read.hpp"
#include "platform/named_thread.hpp"
#include "platform/process_facts.hpp"
#include "platform/system_opener.hpp"
#include "platform/url.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::fw::headless {
namespace {

// An unset and an empty variable both count as absent, so an empty QLM_HEADLESS_PROMPTS leaves the
// page prompts on.
std::optional<std::filesystem::path> env_path(const char* name) {
  auto v = platform::env_var(name);
  if (!v || v->empty()) return std::nullopt;
  return platform::utf8_path(*v);
}

}  // namespace

HeadlessOptions HeadlessOptions::from_environment() {
  HeadlessOptions o;
  if (const char* port = std::getenv("QLM_HEADLESS_PORT"); port && *port) {
    // The whole text must be a number in range: "8080" is taken, while "8080x", "0" and "70000"
    // leave `main_port` unset, and `create_window` then passes 0.
    char* end = nullptr;
    long p = std::strtol(port, &end, 10);
    if (end && *end == '\0' && p > 0 && p < 65536) o.main_port = static_cast<int>(p);
  }
  o.ready_file = env_path("QLM_HEADLESS_READY");
  o.prompts = env_path("QLM_HEADLESS_PROMPTS");
  o.opened = env_path("QLM_HEADLESS_OPENED");
  o.page_prompts = !o.prompts;
  return o;
}

HeadlessBackend::HeadlessBackend(HeadlessOptions options) : options_(std::move(options)) {
  // A presenter from the options wins. Otherwise `presenter_` and `page_presenter_` name the same
  // object; `page_presenter_` stays null in the other cases, and later methods test it to learn
  // whether the main page shows the windows.
  presenter_ = options_.presenter;
  if (!presenter_ && options_.page_prompts) {
    page_presenter_ =
        std::make_shared<PagePresenter>([this](const HostFrame& f) { return send_to_main_page(f); },
                                        [this](const std::string& label, const std::string& address) {
                                          return open_window_address(label, address);
                                        },
                                        options_.open_code_lifetime, options_.reopen_interval);
    presenter_ = page_presenter_;
  }
}

HeadlessBackend::~HeadlessBackend() {
  // The renewing thread goes first, since it walks the servers. Ending the questions for good then
  // wakes a caller blocked in `ask_in_window` and refuses new ones.
  stop_renewing();
  page_prompts_.close();
  end_questions(true);
  std::map<std::string, std::shared_ptr<WindowServer>> servers;
  std::map<std::string, std::shared_ptr<WindowServer>, std::less<>> prepared;
  {
    std::lock_guard lock(mutex_);
    servers.swap(servers_);
    prepared.swap(prepared_);
  }
  // Stopped outside the lock and with `servers_` already empty: a stopping server that calls back
  // finds no window and does not wait for `mutex_`.
  for (auto& [label, s] : servers) s->stop();
  for (auto& [label, s] : prepared) s->stop();
}

// Starts a server ahead of its window so that the origin is known early. It needs `app_`, so it
// gives nothing while that is unset.
std::optional<std::string> HeadlessBackend::prepare_window_origin(std::string_view label) {
  if (!app_) return std::nullopt;
  std::shared_ptr<WindowServer> earlier;
  WindowDecl decl;
  decl.label = std::string(label);
  auto server = std::make_shared<WindowServer>(*app_, *this, decl);
  if (auto started = server->start(0); !started) return std::nullopt;
  {
    std::lock_guard lock(mutex_);
    auto& slot = prepared_[std::string(label)];
    // Preparing a label twice keeps the newer server; the earlier one is stopped once the lock is
    // released, and its origin ends with it.
    earlier = std::exchange(slot, server);
  }
  if (earlier) earlier->stop();
  return server->origin();
}

std::expected<std::shared_ptr<Window>, std::string> HeadlessBackend::create_window(App& app,
                                                                                   const WindowDecl& decl) {
  app_ = &app;
  std::shared_ptr<WindowServer> server;
  {
    std::lock_guard lock(mutex_);
    if (auto it = prepared_.find(decl.label); it != prepared_.end()) {
      // Taken and erased under one lock, so a prepared server is adopted by one window only.
      server = std::move(it->second);
      prepared_.erase(it);
    }
  }
  if (server) {
    // Until now this server knew only its label. It keeps the port it was started on, so
    // `main_port` has no effect on a prepared main window.
    server->set_decl(decl);
  } else {
    server = std::make_shared<WindowServer>(app, *this, decl);
    const int port = decl.label == "main" ? options_.main_port.value_or(0) : 0;
    if (auto started = server->start(port); !started) return std::unexpected(started.error());
  }
  {
    std::lock_guard lock(mutex_);
    // Registered before the ready file is written, because that file lists what is in `servers_`.
    servers_[decl.label] = server;
  }
  write_ready_file();
  if (presenter_) {
    // The presenter keeps these callbacks, and a weak pointer stops them from keeping the server
    // alive. Once it is gone the addresses come back empty and closing does nothing.
    std::weak_ptr<WindowServer> weak = server;
    presenter_->served(ServedWindow{decl.label, decl.title, decl.width, decl.height,
                                    [weak] {
                                      auto s = weak.lock();
                                      return s ? s->one_time_address() : std::string();
                                    },
                                    [weak] {
                                      if (auto s = weak.lock()) (void)s->close();
                                    },
                                    [weak] {
                                      auto s = weak.lock();
                                      return s ? s->one_time_address(true) : std::string();
                                    },
                                    decl.data_folder});
  }
  if (decl.label == "main") {
    app.log("headless host: main window at " + server->origin() + "/");
    show_main_address(*server);
    // One thread serves all windows: a main window created again finds it joinable and starts no
    // second one, and none starts after `stop_renewing`.
    std::lock_guard lock(renew_mutex_);
    if (!renew_thread_.joinable() && !renew_stop_)
      renew_thread_ = std::thread([this] { renew_ready_addresses(); });
  }
  return server;
}

// Sleeps until the earliest expiry among the servers, but at most one lifetime. With a lifetime of
// 60 s and addresses lapsing in 20 s and 45 s, it wakes after 20 s, rewrites the file and looks
// again.
void HeadlessBackend::renew_ready_addresses() {
  platform::name_this_thread("qlm-host-renew");
  std::unique_lock lock(renew_mutex_);
  while (!renew_stop_) {
    // The soonest address to lapse, or a lifetime's wait while none stands.
    auto next = std::chrono::steady_clock::now() + options_.open_code_lifetime;
    // This takes `mutex_` while `renew_mutex_` is held, so no code may lock `renew_mutex_` while
    // it holds `mutex_`.
    for (auto& s : all_servers())
      if (auto at = s->ready_expiry()) next = std::min(next, *at);
    renew_cv_.wait_until(lock, next, [&] { return renew_stop_; });
    if (renew_stop_) break;
    // Released while the file and the terminal are written, so `stop_renewing` can set its flag
    // meanwhile; the loop condition sees it after relocking.
    lock.unlock();
    const auto now = std::chrono::steady_clock::now();
    bool lapsed = false;
    for (auto& s : all_servers())
      if (auto at = s->ready_expiry(); at && *at <= now) lapsed = true;
    auto main = server_of("main");
    // Read before the ready file is written: writing renews the address, and the main window would
    // then no longer look lapsed.
    const auto main_expiry = main ? main->ready_expiry() : std::nullopt;
    const bool main_lapsed = main_expiry && *main_expiry <= now;
    if (lapsed) write_ready_file();  // each lapsed address is renewed as it is written
    if (main_lapsed && !main->page_connected() && ::isatty(STDOUT_FILENO)) {
      std::printf("QUILLMOR: the address has expired; open %s\n", main->ready_address().c_str());
      std::fflush(stdout);
    }
    lock.lock();
  }
}

void HeadlessBackend::stop_renewing() {
  {
    // Set under the mutex so the waiting thread cannot miss it between testing the condition and
    // going to sleep.
    std::lock_guard lock(renew_mutex_);
    renew_stop_ = true;
  }
  renew_cv_.notify_all();
  // A thread cannot join itself, so the renewing thread skips the join if it ends up here.
  if (renew_thread_.joinable() && renew_thread_.get_id() != std::this_thread::get_id()) renew_thread_.join();
}

// Returns a copy, so callers can use the servers without holding `mutex_`; the shared pointers
// keep a server alive even if `forget` removes it meanwhile.
std::vector<std::shared_ptr<WindowServer>> HeadlessBackend::all_servers() {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<WindowServer>> all;
  for (auto& [label, s] : servers_) all.push_back(s);
  return all;
}

void HeadlessBackend::show_main_address(WindowServer& main) {
  // The one-time address opens the window's page once; it is shown to a person at a terminal
  // only, never written to a log or a captured output.
  if (::isatty(STDOUT_FILENO)) {
    std::printf("QUILLMOR is serving headless; open %s\n", main.ready_address().c_str());
    std::fflush(stdout);
  }
}

void HeadlessBackend::ready_address_used(const std::string& label) {
  // The file is rewritten for a window of any label; the terminal line below is for the main
  // window alone.
  write_ready_file();
  if (label != "main") return;
  if (auto main = server_of("main")) {
    if (::isatty(STDOUT_FILENO)) {
      std::printf("QUILLMOR: the address was used; to open the window again elsewhere: %s\n",
                  main->ready_address().c_str());
      std::fflush(stdout);
    }
  }
}

// True only when the system took the address. A terminal line still counts as not opened, and the
// log message is put together from the label and the error, not the address.
bool HeadlessBackend::open_window_address(const std::string& label, const std::string& address) {
  if (auto opened = hand_to_system(address); opened)
    return true;
  else if (app_)
    app_->log("headless host: the " + label + " window could not be opened: " + opened.error());
  if (::isatty(STDOUT_FILENO)) {
    std::printf("QUILLMOR: open %s to show the %s window\n", address.c_str(), label.c_str());
    std::fflush(stdout);
  }
  return false;
}

void HeadlessBackend::page_connection_changed(const std::string& label) {
  auto server = server_of(label);
  // A label that is no longer registered counts as not connected.
  const bool connected = server && server->page_connected();
  if (page_presenter_)
    page_presenter_->shown(label, connected);
  else if (presenter_)
    presenter_->page_connected(label, connected);
}

void HeadlessBackend::forget(const std::string& label) {
  {
    std::lock_guard lock(mutex_);
    // Erased first, so the rewritten ready file no longer lists the window.
    servers_.erase(label);
  }
  write_ready_file();
  if (presenter_) presenter_->gone(label);
  if (label == "main") page_prompts_.cancel_waiting();  // no page is left to answer them
  // A question needs both the main page and its own window, so losing either one ends it.
  if (label == "main" || label == kQuestionLabel) end_questions(false);
}

void HeadlessBackend::end_questions(bool for_good) {
  std::shared_ptr<HostQuestion> question;
  {
    std::lock_guard lock(mutex_);
    // `question_` is not cleared here: `ask_in_window` does that after its wait returns. With
    // `for_good`, later questions get an empty answer at once.
    question = question_;
    if (for_good) questions_closed_ = true;
  }
  if (question) question->end();
}

// Shows the question in a window of its own and blocks the calling thread until it is answered or
// ended. One question stands at a time; a second one asked meanwhile gets an empty answer instead
// of waiting.
PromptAnswer HeadlessBackend::ask_in_window(const PromptRequest& request) {
  // Nobody to see it, nor the main page's card of its window: as a prompt with no answer left.
  auto main = server_of("main");
  if (!app_ || !main || !main->host_connected() || !page_presenter_) return {};
  auto question = std::make_shared<HostQuestion>(request);
  WindowDecl decl;
  decl.label = std::string(kQuestionLabel);
  decl.title = request.title;
  decl.page = "question.html";
  decl.width = 480;
  decl.height = 320;
  auto server = std::make_shared<WindowServer>(*app_, *this, decl);
  server->set_question(question);
  {
    std::lock_guard lock(mutex_);
    // Check and claim share one lock, so two callers cannot both pass. The claim comes before the
    // server starts, and a refused caller's server is dropped unstarted.
    if (questions_closed_ || question_ || servers_.contains(decl.label)) return {};
    question_ = question;
  }
  auto leave = [&](PromptAnswer answer) {
    {
      std::lock_guard lock(mutex_);
      // Each return after the claim goes through here; a claim left standing would refuse every
      // later question.
      question_.reset();
    }
    return answer;
  };
  if (auto started = server->start(0); !started) return leave({});
  {
    std::lock_guard lock(mutex_);
    servers_[decl.label] = server;
  }
  write_ready_file();
  std::weak_ptr<WindowServer> weak = server;
  // Unlike in `create_window`, the close callback is left empty.
  presenter_->served(ServedWindow{decl.label,
                                  decl.title,
                                  decl.width,
                                  decl.height,
                                  [weak] {
                                    auto s = weak.lock();
                                    return s ? s->one_time_address() : std::string();
                                  },
                                  {},
                                  [weak] {
                                    auto s = weak.lock();
                                    return s ? s->one_time_address(true) : std::string();
                                  }});
  PromptAnswer answer = question->wait();
  server->stop();
  bool ours = false;
  {
    std::lock_guard lock(mutex_);
    auto it = servers_.find(decl.label);
    // The window may have been forgotten while the question waited, and its label taken again, so
    // the server itself is compared, not just the label.
    ours = it != servers_.end() && it->second == server;
  }
  if (ours) forget(decl.label);
  return leave(std::move(answer));
}

std::shared_ptr<WindowServer> HeadlessBackend::server_of(const std::string& label) {
  std::lock_guard lock(mutex_);
  auto it = servers_.find(label);
  return it == servers_.end() ? nullptr : it->second;
}

bool HeadlessBackend::send_to_main_page(const HostFrame& frame) {
  auto main = server_of("main");
  return main && main->push_host(frame);
}

std::vector<HostFrame> HeadlessBackend::host_frames() const {
  // Prompts come before windows, each group in the order its owner returns it.
  std::vector<HostFrame> frames = page_prompts_.pending_frames();
  if (page_presenter_) {
    auto windows = page_presenter_->pending_frames();
    frames.insert(frames.end(), windows.begin(), windows.end());
  }
  return frames;
}

std::optional<double> HeadlessBackend::monitor_scale_at(int, int) const {
  std::shared_ptr<WindowServer> main;
  {
    std::lock_guard lock(mutex_);
    if (auto it = servers_.find("main"); it != servers_.end()) main = it->second;
  }
  // Falls back to 1.0 without a main window or when its scale is not available, so the result is
  // never empty. The position is ignored.
  if (!main) return 1.0;
  return main->scale_factor().value_or(1.0);
}

PagePresenter::Reopen HeadlessBackend::open_window_again(const std::string& label) {
  // The main window is refused because its own page is where the other windows are offered.
  if (!page_presenter_ || label == "main" || !server_of(label)) return PagePresenter::Reopen::none;
  return page_presenter_->open_again(label);
}

void HeadlessBackend::emit(std::string_view label, std::string_view event, const Json& payload) {
  // An empty label means every window, and an unknown one reaches nobody. The targets are
  // collected first so that no event is pushed under `mutex_`.
  std::vector<std::shared_ptr<WindowServer>> targets;
  {
    std::lock_guard lock(mutex_);
    for (auto& [l, s] : servers_)
      if (label.empty() || l == label) targets.push_back(s);
  }
  for (auto& s : targets) s->push_event(event, payload);
}

void HeadlessBackend::write_ready_file() {
  if (!options_.ready_file) return;
  // Written from the loop, the listeners and the renewing thread: one whole file at a time.
  std::lock_guard written_lock(ready_file_mutex_);
  // `mutex_` is locked inside `ready_file_mutex_`, so callers must have released `mutex_` before
  // they write the file.
  Json windows = Json::object();
  {
    std::lock_guard lock(mutex_);
    for (auto& [label, s] : servers_)
      windows[label] = {{"url", s->origin()}, {"token", s->token()}, {"open", s->ready_address()}};
  }
  Json ready{{"pid", static_cast<long long>(platform::current_process_id())}, {"windows", windows}};
  if (auto written = platform::write_file_atomically(*options_.ready_file, ready.dump()); !written && app_) {
    app_->log("headless host: cannot write the ready file: " + written.error());
  }
}

PromptAnswer HeadlessBackend::prompt(const PromptRequest& request) {
  if (app_) app_->log("headless prompt: " + request.title);
  // A prompts file wins over the native dialog, and that wins over the page. A native dialog that
  // fails gives an empty answer; the page is not tried after it.
  if (!options_.prompts && options_.native_prompts) {
    auto answer = options_.native_prompts(request);
    if (answer) return *answer;
    if (app_) app_->log("native prompt not shown: " + answer.error());
    return {};
  }
  if (!options_.prompts && options_.page_prompts) {
    if (request.kind == PromptRequest::Kind::message) return ask_in_window(request);
    return page_prompts_.ask(request);
  }
  std::lock_guard lock(prompts_mutex_);
  // The file is read once, at the first prompt. If it is missing or is not a JSON array, the list
  // stays empty and every prompt is cancelled. With three answers, the fourth prompt is the first
  // one cancelled.
  if (!prompt_answers_) {
    prompt_answers_.emplace();
    if (options_.prompts) {
      std::ifstream in(*options_.prompts);
      std::stringstream text;
      text << in.rdbuf();
      const Json answers = platform::read_ordered_json(text.str()).value_or(Json());
      if (answers.is_array()) prompt_answers_->assign(answers.begin(), answers.end());
    }
  }
  if (next_prompt_ >= prompt_answers_->size()) return {};  // no answer left: cancelled
  // A scripted press stands for one made after reading the dialog; "foregroundMs" scripts an early one.
  return prompt_answer_from_json((*prompt_answers_)[next_prompt_++], std::chrono::milliseconds(1500));
}

std::expected<void, std::string> HeadlessBackend::open_url(std::string_view url) {
  auto opened = hand_to_system(url);
  // Without a page presenter the system's result is final, be it success or failure.
  if (opened || !page_presenter_) return opened;
  // No handler on this system (no desktop, say): the player is at the main page's browser, so a
  // web address is shown there for them to open. Only an http(s) address with a host, as its
  // serialised form; a local path or another scheme stays the system's alone.
  const auto parsed = platform::parse_url(url);
  if (!parsed || (parsed->scheme != "http" && parsed->scheme != "https") || parsed->host.empty())
    return opened;
  if (app_) app_->log("headless host: the system cannot open web addresses; the main page offers it");
  // The page is tried first and the terminal second. When neither can show the address, the caller
  // gets the system's own error.
  if (send_to_main_page(HostFrame{"link", Json{{"url", parsed->href()}}})) return {};
  if (::isatty(STDOUT_FILENO)) {
    std::printf("QUILLMOR: open %s\n", parsed->href().c_str());
    std::fflush(stdout);
    return {};
  }
  return opened;
}

std::expected<void, std::string> HeadlessBackend::hand_to_system(std::string_view url) {
  // With this option set nothing is opened: the address is appended to the file, and the call
  // succeeds once it is recorded.
  if (options_.opened) {
    // What the desktop's handler would be given.
    const auto argument = platform::system_handler_argument(url);
    if (!argument) return std::unexpected("not an address or a local path");
    // Binary, so each record ends in one "\n" on every system; the user's alone, as the
    // addresses of the host's windows are written there.
    std::ofstream out(*options_.opened, std::ios::app | std::ios::binary);
    std::error_code ec;
    // Opening the stream has created the file by now, and permissions can only be set on a file
    // that exists. They are narrowed before this address is written.
    std::filesystem::permissions(
        *options_.opened, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, ec);
    out << *argument << "\n";
    if (!out) return std::unexpected("cannot record the opened address");
    return {};
  }
  return platform::open_with_system_handler(url);
}

}  // namespace qlm::fw::headless
