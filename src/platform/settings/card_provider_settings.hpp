#pragma once

#include <string>

namespace qlm::platform {

// The card provider's publishable key (its test or live prefix and a lower-case UUID). Public by
// design, but a setting like every other key: without a valid one, card payments stay off.
struct CardProviderSettings {
  std::string public_key;
};

CardProviderSettings card_provider_settings();

}  // namespace qlm::platform
