#include "pay/confirm_window.hpp"

#include "app/main_thread_call.hpp"
#include "app/main_window.hpp"
#include "app/prompt_slot.hpp"
#include "app/ui_locale.hpp"
#include "framework/random_token.hpp"
#include "platform/url.hpp"

namespace qlm::pay {
namespace {

constexpr std::string_view kAppScheme = "qlm";
constexpr std::string_view kAppLocalHost = "qlm.localhost";
constexpr const char* kBackground = "#030c15";

using Clock = std::chrono::steady_clock;

// The release that every way out of a shown prompt runs: the prompt declined when still
// pending, the main window usable again, the confirmation window gone. It holds the application
// weakly: the player may have quit while the prompt waited, and the windows went with it.
class ConfirmWindowGuard {
 public:
  ConfirmWindowGuard(std::shared_ptr<fw::AppLink> app, std::string nonce,
                     std::shared_ptr<SpendConfirmBroker> broker)
      : app_(std::move(app)), nonce_(std::move(nonce)), broker_(std::move(broker)) {}
  ConfirmWindowGuard(const ConfirmWindowGuard&) = delete;
  ConfirmWindowGuard& operator=(const ConfirmWindowGuard&) = delete;
  ~ConfirmWindowGuard() {
    broker_->take(nonce_);
    (void)app_->with([](fw::App& app) {
      auto main = app.window(app::kMainLabel);
      if (main) (void)main->set_enabled(true);
      if (auto window = app.window(kConfirmLabel)) (void)window->destroy();
      if (main) (void)main->focus();
    });
  }

 private:
  std::shared_ptr<fw::AppLink> app_;
  std::string nonce_;
  std::shared_ptr<SpendConfirmBroker> broker_;
};

// The scale of the monitor under the main window's centre, else the window's own, else 1.
double confirm_scale_factor(fw::App& app, const fw::Window& main) {
  double scale = main.scale_factor().value_or(1.0);
  auto position = main.outer_position();
  auto size = main.outer_size();
  if (position && size) {
    if (auto monitor =
            app.backend().monitor_scale_at(position->x + size->width / 2, position->y + size->height / 2))
      scale = *monitor;
  }
  return scale;
}

// Centred over the main window's outer frame, in logical pixels.
std::optional<fw::LogicalPosition> confirm_window_position(const fw::Window& main) {
  auto scale = main.scale_factor();
  auto position = main.outer_position();
  auto size = main.outer_size();
  if (!scale || !position || !size || *scale <= 0) return std::nullopt;
  const double s = *scale;
  return fw::LogicalPosition{position->x / s + (size->width / s - kConfirmWidth) / 2,
                             position->y / s + (size->height / s - kConfirmHeight) / 2};
}

void on_confirm_window_event(fw::App& app, const std::string& nonce, fw::PhysicalPoint position,
                             fw::PhysicalSize size, const fw::WindowEvent& event) {
  auto broker = app.states().get<SpendConfirmBroker>();
  if (!broker) return;
  using Kind = fw::WindowEvent::Kind;
  if (event.kind == Kind::focus_changed) {
    broker->mark_shown(nonce, Clock::now());
    return;
  }
  auto window = app.window(kConfirmLabel);
  // A question the window cannot answer counts as the worse answer.
  const bool minimized = !window || window->is_minimized().value_or(true);
  const bool maximized = !window || window->is_maximized().value_or(true);
  bool decline = false;
  switch (event.kind) {
    case Kind::resized:
      decline = event.size != size || minimized || maximized;
      break;
    case Kind::moved:
      decline = event.position != position || minimized || maximized;
      break;
    case Kind::close_requested:
    case Kind::destroyed:
    case Kind::scale_factor_changed:
      decline = true;
      break;
    case Kind::focus_changed:
      break;
  }
  if (decline) broker->take(nonce);
}

}  // namespace

bool is_app_origin_url(std::string_view url) {
  const std::string own = std::string(kAppScheme) + "://localhost";
  if (url.starts_with(own)) {
    const auto rest = url.substr(own.size());
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
  }
  auto parsed = platform::parse_url(url);
  return parsed && (parsed->scheme == "http" || parsed->scheme == "https") && parsed->host == kAppLocalHost &&
         !parsed->port && parsed->username.empty() && parsed->password.empty();
}

bool confirm_navigation_allowed(std::string_view url) {
  if (!is_app_origin_url(url)) return false;
  const std::string own = std::string(kAppScheme) + "://localhost";
  if (url.starts_with(own)) {
    const auto rest = url.substr(own.size());
    return rest.substr(0, rest.find('#')) == "/confirm.html";
  }
  auto parsed = platform::parse_url(url);
  return parsed && parsed->path == "/confirm.html" && !parsed->query;
}

std::string confirm_init_script(const std::string& payload_json) {
  const std::string literal = fw::Json(payload_json).dump(-1, ' ', false, fw::Json::error_handler_t::replace);
  return "Object.defineProperty(window,'__QLM_SPEND_CONFIRM__',{value:Object.freeze(JSON.parse(" + literal +
         ")),writable:false,configurable:false});";
}

namespace {

// Builds the window of the stored prompt over `main` and disables `main` meanwhile: false when
// the window stands but not as it must (the prompt then counts as a no); none when it was not
// built. No window is held past the return, so none outlives the application through the wait.
std::optional<bool> show_confirm_window(fw::App& app, const SpendPrompt& prompt, const std::string& nonce,
                                        SpendConfirmBroker& broker, const std::shared_ptr<fw::Window>& main) {
  nlohmann::ordered_json payload;
  payload["nonce"] = nonce;
  payload["locale"] = app::current_ui_locale();
  payload["dwellMs"] = kConfirmDwellMs;
  payload["scaleFactor"] = confirm_scale_factor(app, *main);
  auto prompt_json = app::to_json_value(prompt);
  if (!prompt_json) return std::nullopt;
  payload["prompt"] = std::move(*prompt_json);

  fw::WindowDecl decl;
  decl.label = std::string(kConfirmLabel);
  decl.page = "confirm.html";
  decl.title = prompt.title;
  decl.width = kConfirmWidth;
  decl.height = kConfirmHeight;
  decl.init_script =
      confirm_init_script(payload.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
  decl.background = kBackground;
  decl.allow_navigation = [](std::string_view url) { return confirm_navigation_allowed(url); };
  decl.position = confirm_window_position(*main);
  decl.owner = std::string(app::kMainLabel);
  decl.resizable = false;
  decl.maximizable = false;
  decl.minimizable = false;
  auto created = app::run_on_main(app, [&app, &decl] { return app.create_window(decl); });
  if (!created || !*created) return std::nullopt;
  const auto window = **created;
  broker.mark_shown(nonce, Clock::now());

  auto position = window->outer_position();
  auto size = window->inner_size();
  if (!position || !size) return false;
  window->on_event([&app, nonce, p = *position, s = *size](const fw::WindowEvent& event) {
    on_confirm_window_event(app, nonce, p, s, event);
  });
  auto again = app.window(kConfirmLabel);
  if (!again || again->is_minimized().value_or(true) || again->is_maximized().value_or(true)) return false;
  (void)main->set_enabled(false);
  (void)again->focus();
  broker.mark_shown(nonce, Clock::now());
  return true;
}

}  // namespace

[[nodiscard]] std::expected<bool, app::CodedError> spend_confirm_broker(fw::App& app,
                                                                        const SpendPrompt& prompt) {
  const auto busy = [] { return std::unexpected(app::CodedError(app::kPromptBusy)); };
  auto slot = app::native_prompt_slot().try_acquire();
  if (!slot) return busy();
  auto main = app::main_window_handle(app);
  if (!main || app.window(kConfirmLabel)) return busy();
  auto broker = app.states().get<SpendConfirmBroker>();
  if (!broker) return busy();
  const std::string nonce = fw::random_token_hex();
  auto answer = std::make_shared<SpendAnswer>();
  if (!broker->store({answer, nonce, Clock::now()})) return busy();
  const ConfirmWindowGuard guard(app.link(), nonce, broker);
  const auto shown = show_confirm_window(app, prompt, nonce, *broker, main);
  main.reset();
  if (!shown) return busy();
  if (!*shown) return false;
  // An exit while the window stands destroys it, which declines the prompt and ends this wait.
  return answer->wait_until(Clock::now() + broker->answer_timeout);
}

}  // namespace qlm::pay
