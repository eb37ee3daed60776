#include "qlmid/loopback/browser_captcha_solver.hpp"

#include "qlmid/loopback/captcha_receiver.hpp"
#include "qlmid/oauth.hpp"

namespace qlm::qlmid {
namespace {

AccountError coded(std::string_view code) { return account_error_from_message(code); }

}  // namespace

BrowserCaptchaSolver::BrowserCaptchaSolver(platform::Url widget_address, std::shared_ptr<CaptchaHost> host,
                                           std::chrono::milliseconds wait)
    : widget_address_(std::move(widget_address)), host_(std::move(host)), wait_(wait) {}

AccountResult<std::optional<std::string>> BrowserCaptchaSolver::solve(CaptchaAction action) {
  return run(action, false);
}

AccountResult<std::optional<std::string>> BrowserCaptchaSolver::solve_every_request(CaptchaAction action) {
  return run(action, true);
}

AccountResult<std::optional<std::string>> BrowserCaptchaSolver::run(CaptchaAction action,
                                                                    bool every_request) {
  host_->notify_captcha_wait(true, every_request);
  auto result = [&]() -> AccountResult<std::optional<std::string>> {
    auto listener = bind_loopback_listener();
    if (!listener) return std::unexpected(coded("CLIENT_INTERNAL"));
    auto state = random_state_token();
    auto locale = host_->ui_locale();
    auto port = listener->port();
    slot_.install(listener->wait_state(), port);
    auto address = captcha_widget_url(widget_address_, action, port, state, locale);
    if (!host_->open_in_browser(address)) {
      if (listener->wait_state()->leave_waiting(WaitOutcome::Cancelled)) wake_listener(port);
      listener->close();
      slot_.release_if_own(port);
      return std::unexpected(coded("CLIENT_BROWSER"));
    }
    auto outcome = serve_captcha_callback(*listener, state, wait_, locale);
    slot_.release_if_own(port);
    if (auto* token = std::get_if<std::string>(&outcome))
      return std::optional<std::string>(std::move(*token));
    if (std::holds_alternative<CaptchaTimedOut>(outcome))
      return std::unexpected(coded("CLIENT_CAPTCHA_TIMEOUT"));
    if (std::holds_alternative<CaptchaFailed>(outcome)) return std::unexpected(coded("CLIENT_INTERNAL"));
    return std::unexpected(coded("CLIENT_CAPTCHA_ABORTED"));
  }();
  host_->notify_captcha_wait(false, every_request);
  return result;
}

std::optional<platform::Url> captcha_widget_address(std::string_view service_base) {
  auto url = platform::parse_url(service_base);
  if (!url || (url->scheme != "http" && url->scheme != "https") || url->host.empty()) return std::nullopt;
  // An absolute path joined with the base address: it replaces the base's own path.
  url->path = "/v1/captcha/widget";
  url->query.reset();
  url->fragment.reset();
  return platform::parse_url(url->href());
}

std::string_view captcha_widget_language(std::string_view ui_locale) noexcept {
  if (ui_locale == "es") return "es";
  if (ui_locale == "pt-BR") return "pt-BR";
  return "en";
}

std::string captcha_widget_url(const platform::Url& widget, CaptchaAction action, std::uint16_t port,
                               std::string_view state, std::string_view ui_locale) {
  auto url = widget;
  url.query = "action=" + form_encode(captcha_action_text(action)) + "&port=" + std::to_string(port) +
              "&state=" + form_encode(state) + "&locale=" + form_encode(captcha_widget_language(ui_locale));
  return url.href();
}

}  // namespace qlm::qlmid
