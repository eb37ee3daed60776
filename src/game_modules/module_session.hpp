#pragma once
// The one module session of the process: a pair of bearer tokens that the game backend issues
// for a "module" launch ticket of the signed-in account. It binds the session to that account,
// exchanges, refreshes and replaces it, backs off after failed exchanges (300 s after the first
// in a row, 900 s after each further one) and forgets it at sign-out. Nothing here logs, and no
// token is ever written anywhere.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "game_modules/module_credentials.hpp"
#include "qlmid/account_client.hpp"

namespace qlm::game_modules {

using MonotonicClock = std::chrono::steady_clock;
using ClockFn = std::function<MonotonicClock::time_point()>;

class ModuleSession final : public ModuleCredentialSource {
 public:
  static constexpr std::chrono::seconds first_backoff{300};
  static constexpr std::chrono::seconds later_backoff{900};
  // A second forced re-exchange within this time drops the session and backs off.
  static constexpr std::chrono::seconds reexchange_spacing{60};

  explicit ModuleSession(std::shared_ptr<ModuleTicketIssuer> issuer, ClockFn clock = MonotonicClock::now);

  [[nodiscard]] ModuleResult<ModuleCredential> obtain_module_credential(std::string_view session_base,
                                                                        std::string_view game_id) override;
  [[nodiscard]] ModuleResult<ModuleCredential> renew_module_credential(
      std::string_view session_base, std::string_view game_id, const ModuleCredential& rejected) override;
  [[nodiscard]] ModuleResult<ModuleCredential> reissue_module_credential(
      std::string_view session_base, std::string_view game_id, const ModuleCredential& rejected) override;
  std::optional<ModuleBinding> current_module_credential() override;

  // Sign-out: the tokens (and, when none were held, the binding) go; the back-off and the retry
  // spacing are forgotten.
  void reset();
  // The retry command: clears the back-off, at most once per two seconds.
  void retry();
  // Consent restored: clears the back-off at once.
  void clear_backoff();

 private:
  struct Tokens {
    platform::SecretText access_token;
    platform::SecretText refresh_token;
    std::string device_id;
  };
  enum class Forced { renew, reissue };

  [[nodiscard]] ModuleResult<ModuleCredential> replace(std::string_view session_base,
                                                       std::string_view game_id,
                                                       const ModuleCredential& rejected, Forced forced);
  [[nodiscard]] ModuleResult<std::string> bind_locked();
  [[nodiscard]] ModuleResult<void> exchange_locked(const std::string& root, std::string_view game_id);
  [[nodiscard]] ModuleResult<ModuleCredential> reexchange_locked(const std::string& root,
                                                                 std::string_view game_id,
                                                                 const std::string& account_id);
  std::unexpected<ModuleError> backoff_locked();
  std::optional<ModuleCredential> copy_locked(const std::string& account_id) const;
  bool is_current_locked(const ModuleCredential& credential) const;
  std::chrono::seconds next_backoff_locked() const;
  void count_failure_locked();
  void drop_tokens_locked() { tokens_.reset(); }

  const std::shared_ptr<ModuleTicketIssuer> issuer_;
  const ClockFn clock_;
  std::mutex mutex_;
  std::optional<std::string> account_;
  std::optional<Tokens> tokens_;
  std::optional<MonotonicClock::time_point> retry_after_;
  std::optional<MonotonicClock::time_point> last_reexchange_;
  std::optional<MonotonicClock::time_point> last_manual_retry_;
  std::uint64_t generation_ = 0;
  std::uint32_t failures_ = 0;
};

// The process's session over the account state; built once in setup.
std::shared_ptr<ModuleSession> new_module_session(std::shared_ptr<qlmid::QlmId> account);
void reset_module_session(ModuleSession& session);
void retry_module_session(ModuleSession& session);

// The module root of a session base: the base without its "/social".
std::optional<std::string> module_root_of(std::string_view session_base);

}  // namespace qlm::game_modules
