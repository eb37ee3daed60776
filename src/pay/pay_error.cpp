/*
 * Turns failures from two sources, answers of the payment service and token requests of the
 * account client, into one PayError. For a service answer the status picks a fallback code, and
 * the body can replace it only with a code from a fixed list, so unlisted text never reaches the
 * caller as a code. Details are checked field by field and dropped when they do not fit. Callers
 * can then ask whether a code leaves a spend undecided, or serialize the record to JSON.
 */
#include "pay/pay_error.hpp"

#include <algorithm>
#include <array>

#include "pay/wire_reader.hpp"

namespace qlm::pay {
namespace {

// Keep the array size equal to the number of entries. A larger size compiles and fills the rest
// with empty views, which would make an empty code count as listed.
constexpr std::array<std::string_view, 27> kServiceCodes = {
    "INTERNAL",
    "NOT_FOUND",
    "GAME_UNKNOWN",
    "RATE_LIMITED",
    "OFFER_UNKNOWN",
    "QUOTE_INVALID",
    "PRICE_CHANGED",
    "CARD_COOLDOWN",
    "WALLET_IN_USE",
    "FOUNDER_ACTIVE",
    "FOUNDER_CLOSED",
    "SPENDING_PAUSED",
    "PSP_UNAVAILABLE",
    "PAY_ACCOUNT_HOLD",
    "CARD_UNAVAILABLE",
    "GAME_UNAVAILABLE",
    "USDT_UNAVAILABLE",
    "VALIDATION_FAILED",
    "AUTH_UNAUTHORIZED",
    "CARD_MODE_MISMATCH",
    "INSUFFICIENT_CREDITS",
    "DONATION_CAP_REACHED",
    "USDT_WALLET_REQUIRED",
    "TOO_MANY_OPEN_CHARGES",
    "IDEMPOTENCY_KEY_REUSED",
    "IDEMPOTENCY_IN_PROGRESS",
    "PAYMENT_NOT_CANCELLABLE",
};

constexpr std::array<std::string_view, 6> kDetailStates = {"created", "paid",      "held",
                                                           "expired", "contested", "failed"};

std::optional<std::uint64_t> detail_count(const nlohmann::ordered_json& details, const char* key) {
  const auto it = details.find(key);
  if (it == details.end() || !it->is_number_integer()) return std::nullopt;
  // The unsigned form is read first because a value above the signed range would not survive a
  // read as int64. 1000000000 is kept, 1000000001 gives none, and so does 5.0, which is stored as
  // a float.
  if (it->is_number_unsigned()) {
    const auto v = it->get<std::uint64_t>();
    if (v <= max_detail_credits) return v;
    return std::nullopt;
  }
  const auto v = it->get<std::int64_t>();
  if (v < 0 || static_cast<std::uint64_t>(v) > max_detail_credits) return std::nullopt;
  return static_cast<std::uint64_t>(v);
}

// One bad field does not spoil the others: open 3 with max "5" gives open 3 and no max. Details
// that are not a JSON object find no keys and give none.
std::optional<PayErrorDetails> read_details(const nlohmann::ordered_json& details) {
  PayErrorDetails out;
  out.used_credits = detail_count(details, "used_credits");
  out.cap_credits = detail_count(details, "cap_credits");
  out.balance_credits = detail_count(details, "balance_credits");
  out.price_credits = detail_count(details, "price_credits");
  out.open = detail_count(details, "open");
  out.max = detail_count(details, "max");
  if (const auto it = details.find("state"); it != details.end() && it->is_string()) {
    const auto& text = it->get_ref<const std::string&>();
    for (const auto state : kDetailStates) {
      // The fixed word, never the service's own buffer.
      if (text == state) out.state = std::string(state);
    }
  }
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace

bool PayErrorDetails::empty() const noexcept { return app::all_fields_absent(*this); }

PayError pay_error_message(std::string_view code) {
  return PayError{std::string(code), 0, std::nullopt, std::nullopt};
}

bool is_listed_service_code(std::string_view code) noexcept {
  return std::find(kServiceCodes.begin(), kServiceCodes.end(), code) != kServiceCodes.end();
}

PayError map_pay_server_error(std::uint16_t status, std::string_view body,
                              std::optional<std::uint64_t> retry_after) {
  PayError error;
  // The split matters for spends: the fallback below 500 counts as a definite refusal in
  // is_uncertain_outcome, while the one from 500 up counts as uncertain. A 404 with an unlisted
  // code becomes PAY_REQUEST_FAILED, a 503 PAY_UNAVAILABLE.
  const std::string_view fallback = status < 500 ? pay_code::request_failed : pay_code::unavailable;
  error.code = std::string(fallback);
  error.status = status;
  if (retry_after) error.retry_after_secs = std::min(*retry_after, qlmid::max_retry_after_seconds);
  // The status and the capped retry time are already set, so an unreadable body still gives a
  // usable error.
  auto read = read_pay_error_body(body);
  if (!read) return error;
  if (read->code) {
    const auto it = std::find(kServiceCodes.begin(), kServiceCodes.end(), *read->code);
    if (it != kServiceCodes.end()) error.code = std::string(*it);
  }
  if (read->details) error.details = read_details(*read->details);
  return error;
}

// Account codes not named here end as PAY_UNAVAILABLE. The account client's status is kept, so the
// result can differ from a launcher-side error with status 0.
PayError map_token_error(const qlmid::AccountError& account) {
  const std::string_view code = account.code;
  std::string_view mapped = pay_code::unavailable;
  if (code == "RATE_LIMITED")
    mapped = "RATE_LIMITED";
  else if (code == "CLIENT_NETWORK")
    mapped = pay_code::network;
  else if (code == "CLIENT_NO_SESSION" || code == "AUTH_UNAUTHORIZED" || code == "AUTH_REFRESH_INVALID")
    mapped = pay_code::no_session;
  else if (code == "CLIENT_BAD_RESPONSE")
    mapped = pay_code::bad_response;
  else if (code == "AUTH_CONSENT_REQUIRED" || code == "AUTH_SESSION_RESTRICTED" ||
           code == "TICKET_ACCOUNT_INELIGIBLE" || code == "EMAIL_VERIFICATION_REQUIRED")
    mapped = pay_code::account_restricted;
  PayError error = pay_error_message(mapped);
  error.status = account.status;
  if (account.details && account.details->retry_after) error.retry_after_secs = account.details->retry_after;
  return error;
}

// A false answer means the code is taken as a definite one, as with INSUFFICIENT_CREDITS. A new
// code that can follow a completed spend has to be added here, or callers will treat that spend as
// not made.
bool is_uncertain_outcome(std::string_view code) noexcept {
  return code == "INTERNAL" || code == pay_code::network || code == pay_code::unavailable ||
         code == pay_code::bad_response || code == "IDEMPOTENCY_IN_PROGRESS";
}

nlohmann::ordered_json serialize_pay_error_details(const PayErrorDetails& details) {
  return app::to_json_value(details).value_or(nlohmann::ordered_json::object());
}

// A record that cannot be encoded becomes an empty object, so callers get an object either way.
nlohmann::ordered_json serialize_pay_error(const PayError& error) {
  return app::to_json_value(error).value_or(nlohmann::ordered_json::object());
}

}  // namespace qlm::pay
