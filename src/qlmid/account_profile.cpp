// The signed-in player's own account record: reload, locale, display name, e-mail change.
#include <algorithm>

#include "text/unicode_space.hpp"
#include "qlmid/account_client.hpp"
#include "qlmid/reply_codec.hpp"
#include "qlmid/request_helpers.hpp"

namespace qlm::qlmid {

namespace {

struct WireAvailability {
  bool available = false;
  std::optional<std::string> reason;
};

}  // namespace
}  // namespace qlm::qlmid

template <>
struct qlm::app::RecordForm<qlm::qlmid::WireAvailability> {
  using W = qlm::qlmid::WireAvailability;
  static constexpr std::string_view name = "WireAvailability";
  static constexpr bool strict = false;
  static constexpr auto fields = std::tuple{field("available", &W::available), field("reason", &W::reason)};
};

namespace qlm::qlmid {

namespace {

AccountError invalid_input() { return account_error_from_message(client_code::invalid_input); }

AccountRequest authorized(AccountMethod method, std::string path,
                          std::optional<nlohmann::json> body = std::nullopt) {
  AccountRequest request = new_account_request(method, std::move(path));
  return body ? with_body(std::move(request), std::move(*body)) : request;
}

// Whole seconds still to wait, rounded up, 1 to 900.
std::uint64_t seconds_left(MonotonicClock::duration left) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
  const auto seconds = static_cast<std::uint64_t>((std::max<std::int64_t>(ms, 0) + 999) / 1000);
  return std::clamp<std::uint64_t>(seconds, 1, max_retry_after_seconds);
}

}  // namespace

AccountResult<AccountView> AccountClient::send_for_account(const AccountRequest& request) {
  // A late reply for one account must never land in another's session: the record is stored
  // only while the account whose token the request carried is still the one signed in.
  SentFor sent_for;
  auto sent = send_authorized(request, sent_for);
  if (!sent) return std::unexpected(sent.error());
  auto account = decode_account(*sent);
  if (!account) return std::unexpected(account.error());
  return store_account(sent_for.account_id, std::move(*account));
}

AccountResult<AccountView> AccountClient::fetch_account() {
  return send_for_account(authorized(AccountMethod::Get, "/v1/me"));
}

AccountResult<AccountView> AccountClient::update_account_locale(std::string_view locale) {
  if (locale != "en" && locale != "es" && locale != "pt-BR") return std::unexpected(invalid_input());
  return send_for_account(
      authorized(AccountMethod::Put, "/v1/me/locale", nlohmann::json{{"locale", locale}}));
}

AccountResult<AccountView> AccountClient::set_display_name(std::string_view name) {
  if (auto reason = validate_display_name(name)) {
    AccountErrorDetails details;
    details.rule = std::move(reason);
    return std::unexpected(account_error_with_details("DISPLAY_NAME_INVALID", 0, details));
  }
  return send_for_account(
      authorized(AccountMethod::Put, "/v1/me/display-name", nlohmann::json{{"display_name", name}}));
}

void AccountClient::set_throttle_clock(std::function<MonotonicClock::time_point()> clock) {
  std::lock_guard lock(throttle_lock_);
  throttle_clock_ = std::move(clock);
}

MonotonicClock::time_point AccountClient::throttle_now() {
  std::lock_guard lock(throttle_lock_);
  return throttle_clock_ ? throttle_clock_() : MonotonicClock::now();
}

AccountResult<DisplayNameAvailability> AccountClient::check_display_name(std::string_view name) {
  if (validate_display_name(name)) return DisplayNameAvailability{false, "invalid"};
  const auto now = throttle_now();
  {
    std::lock_guard lock(throttle_lock_);
    std::optional<MonotonicClock::time_point> next;
    if (display_name_throttle_.last_check)
      next = *display_name_throttle_.last_check + display_name_throttle_.spacing;
    if (display_name_throttle_.blocked_until && (!next || *display_name_throttle_.blocked_until > *next)) {
      next = display_name_throttle_.blocked_until;
    }
    if (next && now < *next) {
      AccountErrorDetails details;
      details.retry_after = seconds_left(*next - now);
      return std::unexpected(account_error_with_details("RATE_LIMITED", 429, details));
    }
    display_name_throttle_.last_check = now;
    display_name_throttle_.blocked_until.reset();
  }
  auto sent = send_authorized(
      authorized(AccountMethod::Post, "/v1/display-names/availability", nlohmann::json{{"name", name}}));
  if (!sent) return std::unexpected(sent.error());
  if (sent->status == 429) {
    AccountError error = map_account_error_response(*sent);
    const std::uint64_t wait = error.details && error.details->retry_after
                                   ? std::min(*error.details->retry_after, max_retry_after_seconds)
                                   : 1;
    const auto after = throttle_now();
    std::lock_guard lock(throttle_lock_);
    display_name_throttle_.blocked_until = after + std::chrono::seconds(wait);
    return std::unexpected(std::move(error));
  }
  auto reply = decode_reply<WireAvailability>(*sent);
  if (!reply) return std::unexpected(reply.error());
  if (reply->available) return DisplayNameAvailability{true, std::nullopt};
  return DisplayNameAvailability{false, keep_known_availability_reason(std::move(reply->reason))};
}

AccountResult<void> AccountClient::request_email_change(std::string_view new_email,
                                                        const std::optional<std::string>& accept_language) {
  auto sent = send_authorized(
      with_accept_language(authorized(AccountMethod::Post, "/v1/me/email",
                                      nlohmann::json{{"new_email", text::trim_unicode_space(new_email)}}),
                           accept_language));
  if (!sent) return std::unexpected(sent.error());
  if (sent->status < 200 || sent->status > 299) return std::unexpected(map_account_error_response(*sent));
  return {};
}

AccountResult<AccountView> AccountClient::confirm_email_change(std::string_view code) {
  if (!is_email_code(code)) return std::unexpected(invalid_input());
  auto stored = send_for_account(
      authorized(AccountMethod::Post, "/v1/me/email/confirm", nlohmann::json{{"code", code}}));
  if (!stored) return std::unexpected(stored.error());
  return refresh_session();
}

}  // namespace qlm::qlmid
