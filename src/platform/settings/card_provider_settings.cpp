#include "platform/settings/card_provider_settings.hpp"

namespace qlm::platform {

CardProviderSettings card_provider_settings() {
  CardProviderSettings settings;
  // No publishable key has been issued to this build yet: card payments are off until one is
  // set here.
  settings.public_key = "";
  return settings;
}

}  // namespace qlm::platform
