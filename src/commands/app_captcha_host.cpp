#include "commands/app_captcha_host.hpp"

#include "app/event_table.hpp"
#include "app/ui_locale.hpp"

namespace qlm::commands {

bool AppCaptchaHost::open_in_browser(const std::string& address) {
  return app_.backend().open_url(address).has_value();
}

std::string AppCaptchaHost::ui_locale() { return app::current_ui_locale(); }

void AppCaptchaHost::notify_captcha_wait(bool waiting, bool every_request) {
  app_.emit_to("main", app::kCaptchaWaitEvent,
               fw::Json{{"waiting", waiting}, {"everyRequest", every_request}});
}

std::shared_ptr<qlmid::QlmId> make_account_state(fw::App& app) {
  return std::make_shared<qlmid::QlmId>(std::make_shared<AppCaptchaHost>(app));
}

}  // namespace qlm::commands
