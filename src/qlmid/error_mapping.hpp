#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app/record_codec.hpp"
#include "qlmid/account_error.hpp"
#include "qlmid/account_request.hpp"

namespace qlm::qlmid {

// The details of an error reply as sent; each value of the wrong type is dropped alone, and the
// texts are checked further when the details are taken.
struct WireErrorDetails {
  std::optional<std::uint64_t> retry_after;
  std::optional<std::uint32_t> attempts_remaining;
  std::optional<std::string> until;
  std::optional<std::string> email_masked;
  std::optional<std::string> reason;
  std::optional<std::string> terms_version;
  std::optional<std::string> privacy_version;
  std::optional<bool> mfa_required;
  std::optional<std::string> rule;
};

// The body of an error reply as the client reads it.
struct WireError {
  std::optional<std::string> code;
  std::optional<WireErrorDetails> details;  // an object
};

// None when the body is not one JSON object (or [code, details] array) of that shape.
std::optional<WireError> read_wire_error(std::string_view body);

// The error for a reply whose status lies outside 200 to 299. Never fails.
AccountError map_account_error_response(const AccountResponse& response);

}  // namespace qlm::qlmid

template <>
struct qlm::app::RecordForm<qlm::qlmid::WireErrorDetails> {
  using D = qlm::qlmid::WireErrorDetails;
  static constexpr std::string_view name = "WireErrorDetails";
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

template <>
struct qlm::app::RecordForm<qlm::qlmid::WireError> {
  using W = qlm::qlmid::WireError;
  static constexpr std::string_view name = "WireError";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::exact;
  static constexpr auto fields = std::tuple{field("code", &W::code), field("details", &W::details)};
};
