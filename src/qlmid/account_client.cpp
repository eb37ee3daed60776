/*
 * Builds the account client with its transport, session store and captcha solver, and implements
 * its session readers, pending verification, device identity and restart flag. Mutable session
 * data sits in session_, which the methods here touch only under session_lock_; those ending in
 * _locked expect the caller to hold it already. Device-token calls and the creation of the device
 * id are serialised by device_lock_, which may be held while session_lock_ is taken, not the other
 * way round. The mutexes are not recursive, so a public method must not be called with a lock it
 * takes.
 */
#include "qlmid/account_client.hpp"

#include "platform/loopback_origin.hpp"
#include "platform/settings/service_settings.hpp"

namespace qlm::qlmid {

namespace {

// Removes every slash at the end, so "host//" becomes "host" and a text of slashes alone becomes
// empty.
std::string without_trailing_slashes(std::string text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

// Members are initialised in the order the header declares them: base_address_ must come before
// local_service_, and local_service_ before captcha_solver_, since each is read by the later one.
// A null transport or solver is replaced by an unavailable one, so those references can be handed
// out; store is kept as given, so it must not be null.
AccountClient::AccountClient(std::string base_address, std::shared_ptr<AccountTransport> transport,
                             std::shared_ptr<SavedSessionStore> store,
                             std::shared_ptr<CaptchaSolver> captcha_solver)
    : base_address_(std::move(base_address)),
      local_service_(platform::is_loopback_http_origin(base_address_)),
      transport_(transport ? std::move(transport) : std::make_shared<UnavailableAccountTransport>()),
      store_(std::move(store)),
      captcha_solver_(captcha_solver && !local_service_ ? std::move(captcha_solver)
                                                        : std::make_shared<UnavailableCaptchaSolver>()) {
  // For a local service redirect_base_ stays empty, which callers must handle.
  if (!local_service_) {
    redirect_base_ = without_trailing_slashes(base_address_);
  }
}

std::shared_ptr<AccountClient> new_account_client(std::string base_address,
                                                  std::shared_ptr<platform::CredentialStore> credentials,
                                                  std::shared_ptr<CaptchaSolver> captcha_solver) {
  std::shared_ptr<AccountTransport> transport;
  if (auto client = build_launcher_http_client(base_address)) {
    transport = std::make_shared<HttpAccountTransport>(std::move(*client));
  } else {
    transport = std::make_shared<UnavailableAccountTransport>();
  }
  // The address is copied here because the client built below still needs it; only that last use
  // may move it.
  auto store = std::make_shared<CredentialSavedSessionStore>(base_address, std::move(credentials));
  return std::make_shared<AccountClient>(std::move(base_address), std::move(transport), std::move(store),
                                         std::move(captcha_solver));
}

QlmId::QlmId()
    : client_(new_account_client(platform::service_settings().account_url,
                                 platform::make_system_credential_store())) {}

QlmId::QlmId(std::shared_ptr<CaptchaHost> captcha_host)
    : QlmId(platform::service_settings().account_url, platform::make_system_credential_store(),
            std::move(captcha_host)) {}

QlmId::QlmId(std::string base_address, std::shared_ptr<platform::CredentialStore> credentials,
             std::shared_ptr<CaptchaHost> captcha_host) {
  std::shared_ptr<BrowserCaptchaSolver> solver;
  // The widget address is worked out before base_address is moved away below. Without an address
  // or a host, solver stays null and the client falls back to the unavailable one.
  if (auto widget = captcha_widget_address(base_address); widget && captcha_host) {
    solver = std::make_shared<BrowserCaptchaSolver>(std::move(*widget), std::move(captcha_host));
  }
  // solver is passed as a copy, since the comparison that follows needs the pointer to see whether
  // the client kept it.
  client_ = new_account_client(std::move(base_address), std::move(credentials), solver);
  // A client of a local service keeps the unavailable solver: then there is nothing to cancel.
  if (solver && &client_->captcha_solver() == solver.get()) captcha_solver_ = std::move(solver);
}

AccountView AccountClient::view_locked() const {
  AccountView view;
  if (session_.account) view.account = summarize_account(*session_.account);
  view.restrictions = session_.restrictions;
  return view;
}

// sent_for is the account id the request was made for. If it was "a" and the session now holds "b"
// or no account, the fetched record is dropped instead of overwriting the newer state. Two empty
// ids count as equal, so a record can also be stored where none was held.
AccountResult<AccountView> AccountClient::store_account(const std::optional<std::string>& sent_for,
                                                        Account account) {
  std::lock_guard lock(session_lock_);
  const std::optional<std::string> now_for =
      session_.account ? std::optional<std::string>(session_.account->account_id) : std::nullopt;
  if (now_for != sent_for) {
    // Another account signed in (or the session ended) while the call was under way.
    return std::unexpected(account_error_from_message(client_code::no_session));
  }
  session_.account = std::move(account);
  return view_locked();
}

std::optional<AccountView> AccountClient::current_account() {
  std::lock_guard lock(session_lock_);
  // Needs the access token as well as the record, while current_account_id needs only the record;
  // the two can therefore disagree when the token is absent.
  if (!session_.access_token || !session_.account) return std::nullopt;
  return view_locked();
}

std::optional<std::string> AccountClient::current_account_id() {
  std::lock_guard lock(session_lock_);
  if (!session_.account) return std::nullopt;
  return session_.account->account_id;
}

bool AccountClient::has_consent_outdated_restriction() {
  std::lock_guard lock(session_lock_);
  return std::ranges::find(session_.restrictions, "consent_outdated") != session_.restrictions.end();
}

std::optional<std::string> AccountClient::pending_email() {
  std::lock_guard lock(session_lock_);
  const auto& pending = live_pending_verification_locked();
  if (!pending) return std::nullopt;
  return pending->email;
}

// Replaces any earlier pending verification. The stored deadline and the timer use the same
// instant, and a lifetime changed later affects only verifications kept after that.
void AccountClient::keep_pending_verification_locked(std::string email, std::string_view password) {
  const auto deadline = MonotonicClock::now() + std::chrono::milliseconds(pending_lifetime_ms_.load());
  session_.pending_verification =
      PendingVerification{std::move(email), platform::SecretText(password), deadline};
  pending_wiper_.schedule(deadline);
}

// Expiry is tested on each read too, so a late timer cannot expose an old entry. The reference
// points into session_ and is valid only while the lock is held.
std::optional<PendingVerification>& AccountClient::live_pending_verification_locked() {
  auto& pending = session_.pending_verification;
  if (pending && MonotonicClock::now() >= pending->deadline) pending.reset();  // wipes the password
  return pending;
}

// Runs from pending_wiper_. The read itself drops an expired entry; if none is left, nothing is
// scheduled again.
void AccountClient::expire_pending_verification() {
  std::lock_guard lock(session_lock_);
  // A newer verification that replaced the one this was for waits for its own deadline.
  if (const auto& pending = live_pending_verification_locked()) pending_wiper_.schedule(pending->deadline);
}

void AccountClient::cancel_pending_verification() {
  std::lock_guard lock(session_lock_);
  session_.clear_pending_flows();
}

AccountResult<std::pair<platform::SecretText, std::string>> AccountClient::current_link_confirmation() {
  std::lock_guard lock(session_lock_);
  const auto& pending = session_.pending_link_confirmation;
  // An entry whose deadline is exactly now already counts as expired, and the caller gets the same
  // error as when there is none.
  if (!pending || !(pending->deadline > MonotonicClock::now())) {
    return std::unexpected(account_error_from_message(client_code::no_flow));
  }
  return std::pair{pending->link_token, pending->provider};
}

// Looks for the cached id, then takes device_lock_ and looks again, because another caller may
// have created it during the wait. The store is read or written with session_lock_ released, so
// session readers are not held up by it.
CachedDeviceId AccountClient::device_id() {
  {
    std::lock_guard lock(session_lock_);
    if (session_.device) return *session_.device;
  }
  // One creator at a time, so simultaneous first callers agree on one id and one write.
  std::lock_guard creating(device_lock_);
  {
    std::lock_guard lock(session_lock_);
    if (session_.device) return *session_.device;
  }
  CachedDeviceId made = load_or_create_device_id(*store_);
  std::lock_guard lock(session_lock_);
  if (!session_.device) session_.device = std::move(made);
  return *session_.device;
}

nlohmann::json AccountClient::device_info() { return device_record(device_id(), device_name()); }

bool AccountClient::remember_device_token(std::string_view email, const platform::SecretText& token) {
  // Uses the same lock as device_id, so changes to the stored token list cannot interleave with
  // each other or with creating the id.
  std::lock_guard updating(device_lock_);
  return qlmid::remember_device_token(*store_, email, token);
}

void AccountClient::forget_device_token(std::string_view email) {
  std::lock_guard updating(device_lock_);
  qlmid::forget_device_token(*store_, email);
}

std::optional<platform::SecretText> AccountClient::device_token_for_email(std::string_view email) {
  std::lock_guard updating(device_lock_);
  return qlmid::device_token_for_email(*store_, email);
}

std::optional<platform::SecretText> AccountClient::unique_device_token_match(std::string_view masked) {
  std::lock_guard updating(device_lock_);
  return qlmid::unique_device_token_match(*store_, masked);
}

void AccountClient::begin_restart() {
  // The flag is raised before waiting, so whoever takes refresh_lock_ next can already see it. The
  // lock is released again on return; only the flag stays set, until cancel_restart.
  restarting_.exchange(true);
  std::lock_guard wait_for_refresh(refresh_lock_);
}

void AccountClient::cancel_restart() { restarting_.exchange(false); }

}  // namespace qlm::qlmid
