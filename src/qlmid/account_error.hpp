#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app/record_codec.hpp"
#include "app/service_failure.hpp"

namespace qlm::qlmid {

// Details of a service error that the client understands; every field is optional. Read from an
// error reply under the service's keys, each value of the wrong type dropped alone (the texts are
// checked further when the details are taken); written toward the interface in camelCase.
struct AccountErrorDetails {
  std::optional<std::uint64_t> retry_after;  // seconds, 0 to 900
  std::optional<std::uint32_t> attempts_remaining;
  std::optional<std::string> until;
  std::optional<std::string> email_masked;
  std::optional<std::string> reason;
  std::optional<std::string> terms_version;
  std::optional<std::string> privacy_version;
  std::optional<bool> mfa_required;
  std::optional<std::string> rule;

  [[nodiscard]] bool empty() const noexcept;
  friend bool operator==(const AccountErrorDetails&, const AccountErrorDetails&) = default;
};

// Every failure of the account client: a sanitised service code, "UNKNOWN", or a CLIENT_ code
// (status 0: the client's own errors come from no reply).
struct AccountError : app::ServiceFailure {
  std::optional<AccountErrorDetails> details;
  friend bool operator==(const AccountError&, const AccountError&) = default;
};

template <class T>
using AccountResult = std::expected<T, AccountError>;

// Codes the client makes itself.
namespace client_code {
inline constexpr std::string_view network = "CLIENT_NETWORK";
inline constexpr std::string_view bad_response = "CLIENT_BAD_RESPONSE";
inline constexpr std::string_view internal = "CLIENT_INTERNAL";
inline constexpr std::string_view invalid_input = "CLIENT_INVALID_INPUT";
inline constexpr std::string_view no_session = "CLIENT_NO_SESSION";
inline constexpr std::string_view no_flow = "CLIENT_NO_FLOW";
inline constexpr std::string_view restarting = "CLIENT_RESTARTING";
inline constexpr std::string_view store = "CLIENT_STORE";
inline constexpr std::string_view captcha_unavailable = "CLIENT_CAPTCHA_UNAVAILABLE";
}  // namespace client_code

inline constexpr std::uint64_t max_retry_after_seconds = 900;

// The text when it is 1 to 64 of A-Z, 0-9 and "_"; otherwise "UNKNOWN".
std::string sanitize_error_code(std::string_view code);

// Sanitised code, the status, and the details only when at least one is present.
AccountError account_error_with_details(std::string_view code, std::uint16_t status,
                                        const AccountErrorDetails& details);

// The code unchanged, without status or details (the client's own errors).
AccountError account_error_from_message(std::string_view code);

// "CLIENT_BAD_RESPONSE"; whatever the decoder said is dropped.
AccountError bad_response_error();

// {"code", "status" when a reply decided it, "details" when present} toward the interface.
nlohmann::ordered_json serialize_account_error(const AccountError& error);

}  // namespace qlm::qlmid

template <>
struct qlm::app::RecordForm<qlm::qlmid::AccountErrorDetails> {
  using D = qlm::qlmid::AccountErrorDetails;
  static constexpr std::string_view name = "AccountErrorDetails";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::refused;
  static constexpr auto fields = std::tuple{
      lenient("retry_after", &D::retry_after),
      lenient("attempts_remaining", &D::attempts_remaining),
      lenient("until", &D::until),
      lenient("email_masked", &D::email_masked),
      lenient("reason", &D::reason),
      lenient("terms_version", &D::terms_version),
      lenient("privacy_version", &D::privacy_version),
      lenient("mfa_required", &D::mfa_required),
      lenient("rule", &D::rule),
  };
};

// Only ever written, toward the interface: its details go out under camelCase keys, and the
// status only when a reply decided it (the interface tells the client's own errors by its absence).
template <>
struct qlm::app::RecordForm<qlm::qlmid::AccountError> {
  using E = qlm::qlmid::AccountError;
  static constexpr std::string_view name = "AccountError";
  static constexpr bool strict = false;
  static constexpr KeyCase keys = KeyCase::camel;
  static constexpr auto fields =
      std::tuple{field("code", &ServiceFailure::code),
                 omitted_when_default("status", &ServiceFailure::status), omitted("details", &E::details)};
};
