#pragma once
// The module session's two faces. Its users (social, game names, the base install, the update
// controller, play) hold it as a `ModuleCredentialSource`; the session itself reaches the
// account state only through a `ModuleTicketIssuer`.
//
// How a user calls a protected module with it:
//   1. obtain_module_credential(session base, "gravewind") gives a credential (an exchange is
//      made first when no session is held for the signed-in account);
//   2. send with "Authorization: Bearer " + access_token to the module's own origin only;
//   3. on 401 call renew_module_credential with the credential that was refused, on 403 with
//      the code "MODULE_SESSION_REQUIRED" call reissue_module_credential, and send once more
//      with the new credential; never renew or reissue twice in one call;
//   4. after a success compare current_module_credential() with the credential's account id and
//      generation: a difference means the account or the session changed meanwhile, and the
//      answer belongs to nobody.
// The session base is the pinned social.v1 base of the game (it ends in "/social"). Every call
// may block for one ticket request and one exchange or refresh (15 s each at most); calls are
// serialised by the session's one lock.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game_modules/module_error.hpp"
#include "platform/credentials/secret_text.hpp"

namespace qlm::game_modules {

// What a user receives: a copy of the held access token (wiped when dropped), the account the
// session is bound to and the binding generation of the copy.
struct ModuleCredential {
  platform::SecretText access_token;
  std::string account_id;
  std::uint64_t generation = 0;
};

// The binding now: the account id and its generation.
struct ModuleBinding {
  std::string account_id;
  std::uint64_t generation = 0;
  friend bool operator==(const ModuleBinding&, const ModuleBinding&) = default;
};

class ModuleCredentialSource {
 public:
  virtual ~ModuleCredentialSource() = default;
  // The held session of the signed-in account, exchanging one first when none is held.
  [[nodiscard]] virtual ModuleResult<ModuleCredential> obtain_module_credential(std::string_view session_base,
                                                                                std::string_view game_id) = 0;
  // For a credential a module answered with 401: refreshes (or exchanges anew) unless another
  // caller already replaced it, in which case the held one comes back without a request.
  [[nodiscard]] virtual ModuleResult<ModuleCredential> renew_module_credential(
      std::string_view session_base, std::string_view game_id, const ModuleCredential& rejected) = 0;
  // For a credential a module answered with 403 "MODULE_SESSION_REQUIRED": a new exchange.
  [[nodiscard]] virtual ModuleResult<ModuleCredential> reissue_module_credential(
      std::string_view session_base, std::string_view game_id, const ModuleCredential& rejected) = 0;
  // The binding, without sending anything; none when nobody is signed in.
  virtual std::optional<ModuleBinding> current_module_credential() = 0;
};

// A launch ticket of purpose "module" and the device it is bound to.
struct ModuleTicket {
  platform::SecretText ticket;
  std::string device_id;
};

class ModuleTicketIssuer {
 public:
  virtual ~ModuleTicketIssuer() = default;
  // The signed-in account's id; never contacts the service.
  virtual std::optional<std::string> module_session_account_id() = 0;
  // A "module" ticket for the game on "windows": "CONSENT_OUTDATED" (403) when the account
  // service asks for consent, "MODULE_SESSION_UNAVAILABLE" (0) for every other refusal.
  [[nodiscard]] virtual ModuleResult<ModuleTicket> issue_module_ticket(std::string_view game_id) = 0;
  // Whether the signed-in session carries the "consent_outdated" restriction.
  virtual bool module_consent_outdated() = 0;
};

}  // namespace qlm::game_modules
