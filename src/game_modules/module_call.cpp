/*
 * Decides whether a refused credential is renewed or reissued; a 403 with another code leaves it
 * alone.
 */
#include "game_modules/module_call.hpp"

namespace qlm::game_modules {

CredentialAsk credential_ask(std::uint16_t status, std::string_view code) noexcept {
  if (status == 401) return CredentialAsk::renew;
  if (status == 403 && code == "MODULE_SESSION_REQUIRED") return CredentialAsk::reissue;
  return CredentialAsk::nothing;
}

}  // namespace qlm::game_modules
