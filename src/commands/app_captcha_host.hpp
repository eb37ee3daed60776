#pragma once
// The captcha flow's view of the application: the browser opener, the interface locale and the
// "qlmid-captcha" event to the main window.
#include "framework/app.hpp"
#include "qlmid/account_client.hpp"
#include "qlmid/loopback/browser_captcha_solver.hpp"

namespace qlm::commands {

class AppCaptchaHost final : public qlmid::CaptchaHost {
 public:
  explicit AppCaptchaHost(fw::App& app) : app_(app) {}
  bool open_in_browser(const std::string& address) override;
  std::string ui_locale() override;
  void notify_captcha_wait(bool waiting, bool every_request) override;

 private:
  fw::App& app_;
};

// The account state of the process, its captcha shown through this application.
std::shared_ptr<qlmid::QlmId> make_account_state(fw::App& app);

}  // namespace qlm::commands
