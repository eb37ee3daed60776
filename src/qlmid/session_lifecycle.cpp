#include <algorithm>

#include "qlmid/account_client.hpp"
#include "qlmid/error_mapping.hpp"
#include "qlmid/token_shape.hpp"
#include "qlmid/wipe.hpp"

namespace qlm::qlmid {

namespace {

constexpr auto expiry_margin = std::chrono::seconds(60);
// Far beyond any real token life, and far below what the clock can add without overflowing.
constexpr std::uint64_t max_expires_in_seconds = 100ULL * 365 * 24 * 3600;

bool is_success(std::uint16_t status) { return status >= 200 && status <= 299; }

std::optional<std::string> wire_code(const AccountResponse& response) {
  auto wire = read_wire_error(response.body);
  if (!wire) return std::nullopt;
  return wire->code;
}

AccountError no_session() { return account_error_from_message(client_code::no_session); }

}  // namespace

AccountClient::SentFor AccountClient::held_account_locked() const {
  if (!session_.account) return {};
  return {session_.account->account_id, session_.account->email};
}

AccountResult<AccountClient::TokenForAccount> AccountClient::token_for_request() {
  std::uint64_t seen_generation = 0;
  {
    std::lock_guard lock(session_lock_);
    if (session_.access_token && session_.access_expires_at > MonotonicClock::now() + expiry_margin) {
      return TokenForAccount{*session_.access_token, held_account_locked()};
    }
    // Read with the expired token, so an adoption that lands before we queue is still seen.
    seen_generation = session_.generation;
  }
  if (auto refreshed = refresh_session_after(seen_generation); !refreshed) {
    return std::unexpected(refreshed.error());
  }
  std::lock_guard lock(session_lock_);
  if (!session_.access_token) return std::unexpected(no_session());
  return TokenForAccount{*session_.access_token, held_account_locked()};
}

AccountResult<platform::SecretText> AccountClient::ensure_access_token() {
  auto token = token_for_request();
  if (!token) return std::unexpected(token.error());
  return std::move(token->token);
}

AccountResult<AccountResponse> AccountClient::send_authorized(const AccountRequest& request) {
  SentFor ignored;
  return send_authorized(request, ignored);
}

AccountResult<AccountResponse> AccountClient::send_authorized(const AccountRequest& request,
                                                              SentFor& sent_for) {
  auto first = token_for_request();
  if (!first) return std::unexpected(first.error());
  sent_for = first->account;

  AccountRequest attempt = request;
  attempt.bearer = first->token;
  auto reply = transport_->send(attempt);
  if (!reply) return reply;

  if (reply->status == 401 && wire_code(*reply) == "AUTH_UNAUTHORIZED") {
    {
      std::lock_guard lock(session_lock_);
      // Only the token that was refused; another caller may have replaced it meanwhile.
      if (session_.access_token && *session_.access_token == first->token) {
        session_.access_token.reset();
      }
    }
    auto second = token_for_request();
    if (!second) return std::unexpected(second.error());
    sent_for = second->account;
    AccountRequest resend = request;
    resend.bearer = second->token;
    reply = transport_->send(resend);
    if (!reply) return reply;
  }

  if (reply->status == 403 && wire_code(*reply) == "AUTH_CONSENT_REQUIRED") {
    std::lock_guard lock(session_lock_);
    const std::optional<std::string> now_for =
        session_.account ? std::optional(session_.account->account_id) : std::nullopt;
    // A late refusal for one account must not mark another account's session.
    if (now_for == sent_for.account_id &&
        std::ranges::find(session_.restrictions, "consent_outdated") == session_.restrictions.end()) {
      session_.restrictions.insert(session_.restrictions.begin(), "consent_outdated");
    }
  }
  return reply;
}

AccountResult<AccountView> AccountClient::adopt_session(const SessionResponse& session,
                                                        bool revoke_previous) {
  if (!is_prefixed_token(session.refresh_token.reveal(), token_prefix::refresh) ||
      session.access_token.empty()) {
    return std::unexpected(bad_response_error());
  }
  std::optional<platform::SecretText> previous;
  if (revoke_previous) {
    if (auto loaded = load_refresh_token(); loaded && *loaded) previous = std::move(**loaded);
  }

  bool unsaved = true;
  const CachedDeviceId device = device_id();
  if (device.persisted) {
    if (store_->save(SavedSessionKind::RefreshToken, session.refresh_token)) {
      unsaved = false;
    } else {
      (void)store_->clear(SavedSessionKind::RefreshToken);
    }
    if (session.device_token) {
      (void)remember_device_token(session.account.email, *session.device_token);
    }
  }

  std::vector<std::string> restrictions = session.restrictions;
  if (session.restricted && std::ranges::find(restrictions, "unproven_email") == restrictions.end()) {
    restrictions.emplace_back("unproven_email");
  }

  AccountView view;
  {
    std::lock_guard lock(session_lock_);
    session_.generation += 1;
    session_.access_token = session.access_token;
    session_.access_expires_at =
        MonotonicClock::now() + std::chrono::seconds(std::min(session.expires_in, max_expires_in_seconds));
    if (unsaved) {
      session_.unsaved_refresh_token = session.refresh_token;
    } else {
      session_.unsaved_refresh_token.reset();
    }
    session_.account = session.account;
    session_.restrictions = std::move(restrictions);
    session_.clear_pending_flows();
    view = view_locked();
  }

  if (previous && !(*previous == session.refresh_token)) {
    logout_remote(*previous);
  }
  return view;
}

AccountResult<AccountView> AccountClient::adopt_new_session(const SessionResponse& session) {
  std::lock_guard refreshing(refresh_lock_);
  return adopt_session(session, true);
}

AccountResult<AuthResultView> AccountClient::signed_in(const SessionResponse& session) {
  auto view = adopt_new_session(session);
  if (!view) return std::unexpected(view.error());
  return AuthResultView{AuthResultView::Session{std::move(*view)}};
}

AccountResult<AuthResultView> AccountClient::signed_in(AccountResponse& reply) {
  auto session = decode_session_response(reply);
  wipe_text(reply.body);
  if (!session) return std::unexpected(session.error());
  return signed_in(*session);
}

AccountResult<AccountView> AccountClient::refresh_session() {
  std::uint64_t started_at_generation = 0;
  {
    std::lock_guard lock(session_lock_);
    started_at_generation = session_.generation;
  }
  return refresh_session_after(started_at_generation);
}

AccountResult<AccountView> AccountClient::refresh_session_after(std::uint64_t started_at_generation) {
  std::lock_guard refreshing(refresh_lock_);
  {
    std::lock_guard lock(session_lock_);
    if (session_.generation != started_at_generation && session_.access_token && session_.account) {
      return view_locked();  // a caller ahead of us adopted a session meanwhile
    }
  }
  if (restarting_.load()) {
    return std::unexpected(account_error_from_message(client_code::restarting));
  }
  const CachedDeviceId device = device_id();
  auto token = load_refresh_token();
  if (!token) return std::unexpected(token.error());
  if (!*token) return std::unexpected(no_session());

  AccountRequest request = with_body(
      new_account_request(AccountMethod::Post, "/v1/auth/refresh"),
      nlohmann::json{{"refresh_token", std::string((*token)->reveal())}, {"device_id", device.device_id}});
  auto reply = transport_->send(request);
  if (!reply) return std::unexpected(reply.error());
  if (!is_success(reply->status)) {
    AccountError error = map_account_error_response(*reply);
    if (error.code == "AUTH_REFRESH_INVALID") clear_local_session();
    return std::unexpected(std::move(error));
  }
  auto session = decode_session_response(*reply);
  wipe_text(reply->body);
  if (!session) return std::unexpected(session.error());
  return adopt_session(*session, false);
}

AccountResult<std::optional<AccountView>> AccountClient::restore_session() {
  (void)device_id();
  auto token = load_refresh_token();
  if (!token) return std::unexpected(token.error());
  if (!*token) return std::optional<AccountView>{};
  token->reset();
  auto refreshed = refresh_session();
  if (refreshed) return std::optional<AccountView>{std::move(*refreshed)};
  if (refreshed.error().code == client_code::no_session || refreshed.error().code == "AUTH_REFRESH_INVALID") {
    return std::optional<AccountView>{};
  }
  return std::unexpected(refreshed.error());
}

AccountResult<std::optional<platform::SecretText>> AccountClient::load_refresh_token() {
  {
    std::lock_guard lock(session_lock_);
    if (session_.unsaved_refresh_token) {
      return std::optional<platform::SecretText>{*session_.unsaved_refresh_token};
    }
  }
  if (!device_id().persisted) return std::optional<platform::SecretText>{};
  return store_->load(SavedSessionKind::RefreshToken);
}

void AccountClient::clear_local_session() {
  {
    std::lock_guard lock(throttle_lock_);
    display_name_throttle_.last_check.reset();
    display_name_throttle_.blocked_until.reset();
  }
  std::optional<CachedDeviceId> device;
  {
    std::lock_guard lock(session_lock_);
    device = session_.device;
    const std::uint64_t next_generation = session_.generation + 1;
    session_ = SessionState{};
    session_.device = device;
    session_.generation = next_generation;
  }
  if (device && device->persisted) {
    (void)store_->clear(SavedSessionKind::RefreshToken);
  }
}

void AccountClient::logout() {
  std::optional<platform::SecretText> previous;
  {
    std::lock_guard refreshing(refresh_lock_);
    if (auto loaded = load_refresh_token(); loaded && *loaded) previous = std::move(**loaded);
    clear_local_session();
  }
  if (previous) logout_remote(*previous);
}

void AccountClient::logout_remote(const platform::SecretText& refresh_token) {
  AccountRequest request = with_body(new_account_request(AccountMethod::Post, "/v1/auth/logout"),
                                     nlohmann::json{{"refresh_token", std::string(refresh_token.reveal())}});
  (void)transport_->send(request);
}

AccountResult<void> AccountClient::logout_all() {
  // The account signed out everywhere is the one whose token the request carried, which the
  // refresh on the way may only just have brought in (a saved session not yet restored).
  SentFor signed_out;
  auto reply = send_authorized(new_account_request(AccountMethod::Post, "/v1/auth/logout-all"), signed_out);
  if (!reply) return std::unexpected(reply.error());
  if (!is_success(reply->status)) return std::unexpected(map_account_error_response(*reply));
  if (signed_out.email) forget_device_token(*signed_out.email);
  std::lock_guard refreshing(refresh_lock_);
  // Another account that signed in meanwhile keeps its session; otherwise the session ends here.
  const auto now_for = current_account_id();
  if (!now_for || now_for == signed_out.account_id) clear_local_session();
  return {};
}

void AccountClient::forget_account_device_token() {
  std::optional<std::string> email;
  {
    std::lock_guard lock(session_lock_);
    if (session_.account) email = session_.account->email;
  }
  if (email) forget_device_token(*email);
}

}  // namespace qlm::qlmid
