#pragma once
// The captcha solver that opens the account service's widget page in the system browser and
// receives the token on a loopback listener.
#include <chrono>
#include <memory>
#include <string>

#include "platform/url.hpp"
#include "qlmid/captcha.hpp"
#include "qlmid/loopback/loopback_listener.hpp"

namespace qlm::qlmid {

// What the captcha flow needs from the application.
class CaptchaHost {
 public:
  virtual ~CaptchaHost() = default;
  // Opens the address in the default browser; false on any failure.
  virtual bool open_in_browser(const std::string& address) = 0;
  virtual std::string ui_locale() = 0;
  // The "qlmid-captcha" event {waiting, everyRequest} to the main window; failures ignored.
  virtual void notify_captcha_wait(bool waiting, bool every_request) = 0;
};

inline constexpr std::chrono::seconds captcha_wait{180};

class BrowserCaptchaSolver final : public CaptchaSolver {
 public:
  BrowserCaptchaSolver(platform::Url widget_address, std::shared_ptr<CaptchaHost> host,
                       std::chrono::milliseconds wait = captcha_wait);

  [[nodiscard]] bool is_enabled() const override { return true; }
  [[nodiscard]] bool follows_policy() const override { return true; }
  [[nodiscard]] AccountResult<std::optional<std::string>> solve(CaptchaAction action) override;
  [[nodiscard]] AccountResult<std::optional<std::string>> solve_every_request(CaptchaAction action) override;

  // The body of the cancel command: ends a captcha that still waits.
  void cancel_waiting() { slot_.cancel_waiting(); }
  [[nodiscard]] const ListenerSlot& slot() const noexcept { return slot_; }

 private:
  [[nodiscard]] AccountResult<std::optional<std::string>> run(CaptchaAction action, bool every_request);

  platform::Url widget_address_;
  std::shared_ptr<CaptchaHost> host_;
  std::chrono::milliseconds wait_;
  ListenerSlot slot_;
};

// The base address joined with the absolute path "/v1/captcha/widget" (its own path replaced);
// none when that is not an http(s) address.
std::optional<platform::Url> captcha_widget_address(std::string_view service_base);

// The widget language: "es" and "pt-BR" pass, everything else is "en".
std::string_view captcha_widget_language(std::string_view ui_locale) noexcept;

// widget?action=..&port=..&state=..&locale=..
std::string captcha_widget_url(const platform::Url& widget, CaptchaAction action, std::uint16_t port,
                               std::string_view state, std::string_view ui_locale);

}  // namespace qlm::qlmid
