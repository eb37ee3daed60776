#include "platform/settings/service_settings.hpp"

#include "platform/environment.hpp"

namespace qlm::platform {

namespace {

void override_from(std::string_view variable, std::string& value) {
  if (auto text = env_var(variable)) {
    value = std::move(*text);
  }
}

}  // namespace

ServiceSettings builtin_service_settings() {
  ServiceSettings settings;
  settings.account_url = "https://id.quillmor.net";
  settings.pay_url = "https://pay.quillmor.net";
  settings.content_url = "https://cdn.quillmor.net";
  settings.module_url = "https://play.quillmor.net";
  settings.web_url = "https://quillmor.net";
  settings.game_backend_url = "http://127.0.0.1:3000";
  return settings;
}

bool service_overrides_enabled() {
#ifdef QLM_DEV_OVERRIDES
  return true;
#else
  return false;
#endif
}

ServiceSettings service_settings() {
  ServiceSettings settings = builtin_service_settings();
  if (!service_overrides_enabled()) {
    return settings;
  }
  override_from("QLM_ACCOUNT_URL", settings.account_url);
  override_from("QLM_PAY_URL", settings.pay_url);
  override_from("QLM_CONTENT_URL", settings.content_url);
  override_from("QLM_MODULE_URL", settings.module_url);
  override_from("QLM_WEB_URL", settings.web_url);
  override_from("QLM_GAME_BACKEND_URL", settings.game_backend_url);
  settings.ca_bundle = env_var("QLM_CA_BUNDLE");
  return settings;
}

}  // namespace qlm::platform
