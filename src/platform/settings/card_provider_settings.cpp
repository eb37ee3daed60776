#include "platform/settings/card_provider_settings.hpp"

#include "platform/environment.hpp"
#include "platform/settings/service_settings.hpp"

namespace qlm::platform {

CardProviderSettings card_provider_settings() {
  CardProviderSettings settings;
#ifdef QLM_TEST_CARD_KEY
  // Test builds carry a key of the test form, so card payments run against the fakes.
  settings.public_key = "TEST-0123abcd-0000-4000-8000-0123456789ab";
#else
  // No publishable key has been issued to this build yet: card payments are off until one is
  // set here.
  settings.public_key = "";
#endif
  settings.sdk_script = "https://sdk.mercadopago.com/js/v2";
  settings.static_host = "https://http2.mlstatic.com";
  settings.api_host = "https://api.mercadopago.com";
  settings.secure_fields = "https://secure-fields.mercadopago.com";
  settings.static_api = "https://api-static.mercadopago.com";
  settings.site_host = "https://www.mercadopago.com.br";
  if (service_overrides_enabled()) {
    if (auto base = env_var("QLM_CARD_PROVIDER_URL")) {
      settings.sdk_script = *base + "/js/v2";
      settings.static_host = *base;
      settings.api_host = *base;
      settings.secure_fields = *base;
      settings.static_api = *base;
    }
  }
  return settings;
}

}  // namespace qlm::platform
