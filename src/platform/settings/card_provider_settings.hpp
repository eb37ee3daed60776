#pragma once

#include <string>

namespace qlm::platform {

// The card provider's publishable key (its test or live prefix and a lower-case UUID). Public by
// design, but a setting like every other key: without a valid one, card payments stay off. And
// the provider's https addresses the card page may load from, frame and reach.
struct CardProviderSettings {
  std::string public_key;
  std::string sdk_script;     // the web SDK's script address
  std::string static_host;    // static content (the card form's scripts, styles, images, fonts)
  std::string api_host;       // the provider's API
  std::string secure_fields;  // the secure card fields' host
  std::string static_api;     // the static API host
  std::string site_host;      // the Brazilian site, where the 3-D Secure challenge lives
};

// The built-in settings; builds with QLM_DEV_OVERRIDES take the SDK, static, API and secure
// fields addresses from QLM_CARD_PROVIDER_URL (a stand-in of the provider's script), never the
// key or the challenge site.
CardProviderSettings card_provider_settings();

}  // namespace qlm::platform
