#pragma once
// The one failure record of the payment layer, its JSON form toward the interface, and the
// mappings of failed service answers onto it.
#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app/record_codec.hpp"
#include "app/service_failure.hpp"
#include "qlmid/account_error.hpp"

namespace qlm::pay {

struct PayErrorDetails {
  std::optional<std::uint64_t> used_credits;
  std::optional<std::uint64_t> cap_credits;
  std::optional<std::uint64_t> balance_credits;
  std::optional<std::uint64_t> price_credits;
  std::optional<std::uint64_t> open;
  std::optional<std::uint64_t> max;
  std::optional<std::string> state;

  [[nodiscard]] bool empty() const noexcept;
  friend bool operator==(const PayErrorDetails&, const PayErrorDetails&) = default;
};

struct PayError : app::ServiceFailure {
  std::optional<std::uint64_t> retry_after_secs;
  std::optional<PayErrorDetails> details;
  friend bool operator==(const PayError&, const PayError&) = default;
};

template <class T>
using PayResult = std::expected<T, PayError>;

// Codes made inside the launcher.
namespace pay_code {
inline constexpr std::string_view invalid_input = "PAY_INVALID_INPUT";
inline constexpr std::string_view network = "PAY_NETWORK";
inline constexpr std::string_view bad_response = "PAY_BAD_RESPONSE";
inline constexpr std::string_view unavailable = "PAY_UNAVAILABLE";
inline constexpr std::string_view request_failed = "PAY_REQUEST_FAILED";
inline constexpr std::string_view no_session = "PAY_NO_SESSION";
inline constexpr std::string_view account_changed = "PAY_ACCOUNT_CHANGED";
inline constexpr std::string_view account_restricted = "PAY_ACCOUNT_RESTRICTED";
inline constexpr std::string_view outcome_unknown = "PAY_OUTCOME_UNKNOWN";
}  // namespace pay_code

inline constexpr std::uint64_t max_detail_credits = 1'000'000'000;

// A launcher-side error: the code, status 0, nothing else.
PayError pay_error_message(std::string_view code);

// The error of a failed (non-2xx) answer: a listed service code or the fallback by status,
// details the service attached when they pass their checks, retry-after capped like the account
// client's (`qlmid::max_retry_after_seconds`).
PayError map_pay_server_error(std::uint16_t status, std::string_view body,
                              std::optional<std::uint64_t> retry_after);

// The error of a failed service-access-token request of the account client.
PayError map_token_error(const qlmid::AccountError& error);

// True for the codes after which a spend may or may not have happened.
bool is_uncertain_outcome(std::string_view code) noexcept;

// True when the code is one of the payment service's listed codes (whole text).
bool is_listed_service_code(std::string_view code) noexcept;

nlohmann::ordered_json serialize_pay_error_details(const PayErrorDetails& details);
nlohmann::ordered_json serialize_pay_error(const PayError& error);

}  // namespace qlm::pay

template <>
struct qlm::app::RecordForm<qlm::pay::PayErrorDetails> {
  using T = qlm::pay::PayErrorDetails;
  static constexpr std::string_view name = "PayErrorDetails";
  static constexpr bool strict = false;
  static constexpr auto fields = std::tuple{
      omitted("usedCredits", &T::used_credits),
      omitted("capCredits", &T::cap_credits),
      omitted("balanceCredits", &T::balance_credits),
      omitted("priceCredits", &T::price_credits),
      omitted("open", &T::open),
      omitted("max", &T::max),
      omitted("state", &T::state),
  };
};

template <>
struct qlm::app::RecordForm<qlm::pay::PayError> {
  using T = qlm::pay::PayError;
  static constexpr std::string_view name = "PayError";
  static constexpr bool strict = false;
  static constexpr auto fields = std::tuple_cat(
      service_failure_fields(),
      std::tuple{omitted("retryAfterSecs", &T::retry_after_secs), omitted("details", &T::details)});
};
