#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/credentials/credential_store.hpp"
#include "qlmid/account_summary.hpp"
#include "qlmid/account_transport.hpp"
#include "qlmid/captcha.hpp"
#include "qlmid/display_name.hpp"
#include "qlmid/launch_ticket.hpp"
#include "qlmid/legal_documents.hpp"
#include "qlmid/login_result.hpp"
#include "qlmid/loopback/browser_captcha_solver.hpp"
#include "qlmid/loopback/loopback_listener.hpp"
#include "qlmid/oauth.hpp"
#include "qlmid/password_sign_in.hpp"
#include "qlmid/request_helpers.hpp"
#include "qlmid/saved_session_store.hpp"
#include "qlmid/service_access_token.hpp"
#include "qlmid/session_response.hpp"
#include "qlmid/deadline_timer.hpp"
#include "qlmid/session_state.hpp"

namespace qlm::qlmid {

// The one account client of the process. Members are fixed at construction; what changes lives
// behind the locks or in the `restarting` flag. Lock order: refresh_lock, device_lock,
// session_lock. session_lock is never held across the network or the credential store.
class AccountClient {
 public:
  // Without a solver (or for a local service) the client holds the unavailable one.
  AccountClient(std::string base_address, std::shared_ptr<AccountTransport> transport,
                std::shared_ptr<SavedSessionStore> store,
                std::shared_ptr<CaptchaSolver> captcha_solver = nullptr);

  [[nodiscard]] const std::string& base_address() const noexcept { return base_address_; }
  [[nodiscard]] const std::optional<std::string>& redirect_base() const noexcept { return redirect_base_; }
  [[nodiscard]] bool local_service() const noexcept { return local_service_; }
  [[nodiscard]] AccountTransport& transport() const noexcept { return *transport_; }
  [[nodiscard]] SavedSessionStore& store() const noexcept { return *store_; }

  // --- session readers and writers ---
  // Replaces the stored record only while the signed-in account id is still `started_for`
  // (the id read before the call that fetched the record); otherwise "CLIENT_NO_SESSION".
  [[nodiscard]] AccountResult<AccountView> store_account(const std::optional<std::string>& sent_for,
                                                         Account account);
  std::optional<AccountView> current_account();
  std::optional<std::string> current_account_id();
  bool has_consent_outdated_restriction();
  std::optional<std::string> pending_email();
  void cancel_pending_verification();
  [[nodiscard]] AccountResult<std::pair<platform::SecretText, std::string>> current_link_confirmation();

  // --- device identity ---
  CachedDeviceId device_id();
  nlohmann::json device_info();
  // Device-token list updates, serialised with each other and with the id's creation.
  bool remember_device_token(std::string_view email, const platform::SecretText& token);
  void forget_device_token(std::string_view email);
  std::optional<platform::SecretText> device_token_for_email(std::string_view email);
  std::optional<platform::SecretText> unique_device_token_match(std::string_view masked);

  // --- session life cycle ---
  [[nodiscard]] AccountResult<AccountResponse> send_authorized(const AccountRequest& request);
  // The account an authorised request was sent for: the one whose access token it carried.
  struct SentFor {
    std::optional<std::string> account_id;
    std::optional<std::string> email;
  };
  [[nodiscard]] AccountResult<AccountResponse> send_authorized(const AccountRequest& request,
                                                               SentFor& sent_for);
  [[nodiscard]] AccountResult<platform::SecretText> ensure_access_token();
  [[nodiscard]] AccountResult<AccountView> adopt_session(const SessionResponse& session,
                                                         bool revoke_previous);
  [[nodiscard]] AccountResult<AccountView> adopt_new_session(const SessionResponse& session);
  // A sign-in's end: the session adopted as the signed-in account, and the view the screens get.
  [[nodiscard]] AccountResult<AuthResultView> signed_in(const SessionResponse& session);
  // The same for a reply that carries the session; the reply's body is wiped once read.
  [[nodiscard]] AccountResult<AuthResultView> signed_in(AccountResponse& reply);
  [[nodiscard]] AccountResult<AccountView> refresh_session();
  [[nodiscard]] AccountResult<std::optional<AccountView>> restore_session();
  [[nodiscard]] AccountResult<std::optional<platform::SecretText>> load_refresh_token();
  void clear_local_session();
  void logout();
  void logout_remote(const platform::SecretText& refresh_token);
  [[nodiscard]] AccountResult<void> logout_all();
  void forget_account_device_token();

  // --- captcha ---
  // Fetches the policy (the cut-over cache answers when the fetch fails): is the action listed?
  bool fetch_captcha_policy(CaptchaAction action);
  // The captcha step of an operation: a token, none, or the solver's failure.
  [[nodiscard]] AccountResult<std::optional<std::string>> captcha_step(CaptchaAction action,
                                                                       CaptchaPattern pattern,
                                                                       bool with_captcha);
  // The step, its token put under "captcha_token" when there is one.
  [[nodiscard]] AccountResult<void> add_captcha(nlohmann::json& body, CaptchaAction action,
                                                CaptchaPattern pattern, bool with_captcha);
  [[nodiscard]] CaptchaSolver& captcha_solver() const noexcept { return *captcha_solver_; }

  // --- sign-in with a password, registration, e-mail verification ---
  [[nodiscard]] AccountResult<AuthResultView> take_login_result(LoginResult result);
  [[nodiscard]] AccountResult<AuthResultView> login_with_password(
      std::string_view email, std::string_view password, bool with_captcha,
      const std::optional<std::string>& accept_language);
  [[nodiscard]] AccountResult<AuthResultView> register_account(
      std::string_view email, std::string_view password, const ConsentInput& consent,
      std::string_view ui_locale, bool with_captcha, const std::optional<std::string>& accept_language);
  [[nodiscard]] AccountResult<AuthResultView> verify_mfa(std::string_view method, std::string_view code);
  [[nodiscard]] AccountResult<AuthResultView> verify_email_code(
      std::string_view code, bool with_captcha, const std::optional<std::string>& accept_language);
  [[nodiscard]] AccountResult<void> resend_email_code(bool with_captcha,
                                                      const std::optional<std::string>& accept_language);

  // --- password recovery, password change, re-authentication ---
  [[nodiscard]] AccountResult<void> forgot_password(std::string_view email, bool with_captcha,
                                                    const std::optional<std::string>& accept_language);
  // The e-mail address of the reset, for the sign-in form.
  [[nodiscard]] AccountResult<std::string> reset_password(std::string_view code,
                                                          std::string_view new_password, bool with_captcha,
                                                          const std::optional<std::string>& accept_language);
  [[nodiscard]] AccountResult<AccountView> change_password(
      const std::optional<platform::SecretText>& current_password, std::string_view new_password,
      const std::optional<platform::SecretText>& mfa_code, bool with_captcha);
  [[nodiscard]] AccountResult<void> send_reauth_code(const std::optional<std::string>& accept_language);
  // Stores the elevated access token as the session's while the same account is signed in.
  [[nodiscard]] AccountResult<void> reauthenticate(const Proof& proof,
                                                   const std::optional<platform::SecretText>& mfa_code,
                                                   bool with_captcha);

  // --- sign-in through an identity provider ---
  [[nodiscard]] AccountResult<OAuthStart> start_oauth_sign_in(std::string_view provider,
                                                              std::string_view redirect_uri,
                                                              const std::optional<ConsentInput>& consent,
                                                              const std::optional<std::string>& ui_locale,
                                                              bool with_captcha);
  // A session, a second-factor challenge, or a link confirmation that waits for a proof.
  [[nodiscard]] AccountResult<AuthResultView> complete_oauth_sign_in(
      std::string_view provider, std::string_view code, std::string_view code_verifier,
      const std::optional<std::string>& accept_language);

  // --- link confirmation and identity links ---
  [[nodiscard]] AccountResult<AuthResultView> confirm_oauth_link(
      const Proof& proof, const std::optional<platform::SecretText>& mfa_code, bool with_captcha,
      const std::optional<std::string>& accept_language);
  [[nodiscard]] AccountResult<void> send_link_email_code(const std::optional<std::string>& accept_language);
  [[nodiscard]] AccountResult<OAuthStart> start_identity_link(std::string_view provider,
                                                              std::string_view redirect_uri);
  [[nodiscard]] AccountResult<AccountView> complete_identity_link(std::string_view provider,
                                                                  std::string_view code,
                                                                  std::string_view code_verifier);
  [[nodiscard]] AccountResult<AccountView> unlink_identity(std::string_view provider);

  // --- the player's own account record ---
  [[nodiscard]] AccountResult<AccountView> fetch_account();
  [[nodiscard]] AccountResult<AccountView> update_account_locale(std::string_view locale);
  [[nodiscard]] AccountResult<AccountView> set_display_name(std::string_view name);
  // Spaced at least 400 ms apart and held back after the service's 429, without a request.
  [[nodiscard]] AccountResult<DisplayNameAvailability> check_display_name(std::string_view name);
  [[nodiscard]] AccountResult<void> request_email_change(std::string_view new_email,
                                                         const std::optional<std::string>& accept_language);
  [[nodiscard]] AccountResult<AccountView> confirm_email_change(std::string_view code);
  // The clock of the display-name throttle (the monotonic clock unless replaced).
  void set_throttle_clock(std::function<MonotonicClock::time_point()> clock);
  // How long the password of a pending e-mail verification is kept (tests shorten it).
  void set_pending_verification_lifetime(std::chrono::milliseconds lifetime) {
    pending_lifetime_ms_ = lifetime.count();
  }

  // --- legal documents and consents ---
  [[nodiscard]] AccountResult<LegalDocuments> fetch_legal_documents(
      const std::optional<std::string>& accept_language);
  // Records the acceptance; the reply's restrictions replace the session's.
  [[nodiscard]] AccountResult<AccountView> accept_consents(const ConsentInput& consent,
                                                           const std::optional<std::string>& accept_language);

  // --- proofs for other parties ---
  [[nodiscard]] AccountResult<LaunchTicket> create_launch_ticket(std::string_view game_id,
                                                                 std::string_view platform,
                                                                 bool create_game_account,
                                                                 std::string_view purpose);
  // POST "/v1/service-access-tokens" {"service"} through send_authorized, checked for `service`.
  [[nodiscard]] AccountResult<ServiceAccessToken> request_service_access_token(std::string_view service);

  // --- hand-over to the installer ---
  // Raises (or lowers) the flag; raising then waits until no refresh is in flight.
  void begin_restart();
  void cancel_restart();
  [[nodiscard]] bool restarting() const noexcept { return restarting_.load(); }

 private:
  AccountView view_locked() const;
  // Sends an authorised request whose reply is the account record, and stores it while the
  // same account is signed in.
  [[nodiscard]] AccountResult<AccountView> send_for_account(const AccountRequest& request);
  MonotonicClock::time_point throttle_now();
  struct TokenForAccount {
    platform::SecretText token;
    SentFor account;
  };
  [[nodiscard]] AccountResult<TokenForAccount> token_for_request();
  SentFor held_account_locked() const;
  // Stores the pending e-mail verification with its deadline (under the session lock).
  void keep_pending_verification_locked(std::string email, std::string_view password);
  // The pending verification, none once its deadline has passed (it is then wiped).
  std::optional<PendingVerification>& live_pending_verification_locked();
  void expire_pending_verification();
  // The single-flight refresh: reuses a session adopted since `started_at_generation`.
  [[nodiscard]] AccountResult<AccountView> refresh_session_after(std::uint64_t started_at_generation);

  const std::string base_address_;
  std::optional<std::string> redirect_base_;
  const bool local_service_;
  const std::shared_ptr<AccountTransport> transport_;
  const std::shared_ptr<SavedSessionStore> store_;
  const std::shared_ptr<CaptchaSolver> captcha_solver_;
  CaptchaPolicyCache captcha_policy_;

  std::mutex refresh_lock_;
  std::mutex device_lock_;
  std::mutex session_lock_;
  SessionState session_;
  std::mutex throttle_lock_;
  DisplayNameThrottle display_name_throttle_;
  std::function<MonotonicClock::time_point()> throttle_clock_;
  std::atomic<bool> restarting_{false};
  std::atomic<std::int64_t> pending_lifetime_ms_{
      std::chrono::milliseconds(pending_verification_lifetime).count()};
  // Last, so that its thread is joined before the session it wipes goes away.
  DeadlineTimer pending_wiper_{[this] { expire_pending_verification(); }};
};

// Builds the client: the transport through build_launcher_http_client (the unavailable
// transport when that fails) and the saved-session store over `credentials`. Never fails.
std::shared_ptr<AccountClient> new_account_client(std::string base_address,
                                                  std::shared_ptr<platform::CredentialStore> credentials,
                                                  std::shared_ptr<CaptchaSolver> captcha_solver = nullptr);

// The managed account state: a shared handle to the one client, fixed at construction.
class QlmId {
 public:
  explicit QlmId(std::shared_ptr<AccountClient> client,
                 std::shared_ptr<BrowserCaptchaSolver> captcha_solver = nullptr)
      : client_(std::move(client)), captcha_solver_(std::move(captcha_solver)) {}
  // The process's client: the account base address from the settings, the Secret Service.
  QlmId();
  // The same with the browser captcha solver over `captcha_host` (180 s wait), when the widget
  // address can be formed from the base address and the client shows captchas at all.
  explicit QlmId(std::shared_ptr<CaptchaHost> captcha_host);
  QlmId(std::string base_address, std::shared_ptr<platform::CredentialStore> credentials,
        std::shared_ptr<CaptchaHost> captcha_host);

  [[nodiscard]] AccountClient& operator*() const noexcept { return *client_; }
  [[nodiscard]] AccountClient* operator->() const noexcept { return client_.get(); }
  [[nodiscard]] const std::shared_ptr<AccountClient>& shared() const noexcept { return client_; }

  // A bearer token for another service of the network ("pay") for the signed-in account:
  // "CLIENT_NO_SESSION" when nobody is signed in, the service's error, or "CLIENT_BAD_RESPONSE".
  [[nodiscard]] AccountResult<ServiceAccessToken> service_access_token(std::string_view service) const {
    return client_->request_service_access_token(service);
  }

  // The browser sign-in and identity-link listener that waits now, if any.
  [[nodiscard]] ListenerSlot& oauth_slot() const noexcept { return oauth_slot_; }
  // The legal documents last fetched for the interface; only their addresses are ever opened.
  [[nodiscard]] LegalDocumentsSlot& legal_documents_slot() const noexcept { return legal_documents_; }
  // The client's browser captcha solver; none when it got the unavailable one.
  [[nodiscard]] const std::shared_ptr<BrowserCaptchaSolver>& captcha_solver() const noexcept {
    return captcha_solver_;
  }

 private:
  std::shared_ptr<AccountClient> client_;
  std::shared_ptr<BrowserCaptchaSolver> captcha_solver_;
  mutable ListenerSlot oauth_slot_;
  mutable LegalDocumentsSlot legal_documents_;
};

}  // namespace qlm::qlmid
