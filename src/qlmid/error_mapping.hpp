#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app/record_codec.hpp"
#include "app/service_failure.hpp"
#include "qlmid/account_error.hpp"
#include "qlmid/account_request.hpp"

namespace qlm::qlmid {

// What of an error reply is the account service's own, beside its code: the details as sent,
// before their texts are checked (an object). A code of the wrong type makes the body unreadable.
struct AccountFailureMembers {
  static constexpr app::Presence code_reads = app::Presence::or_null;
  std::optional<AccountErrorDetails> details;
};

// The body of an error reply as the client reads it.
using WireError = app::FailureBody<AccountFailureMembers>;

// None when the body is not one JSON object (or [code, details] array) of that shape.
std::optional<WireError> read_wire_error(std::string_view body);

// The error for a reply whose status lies outside 200 to 299. Never fails.
AccountError map_account_error_response(const AccountResponse& response);

}  // namespace qlm::qlmid

// An object, or the array of exactly its two values [code, details].
template <>
struct qlm::app::RecordForm<qlm::qlmid::AccountFailureMembers> {
  using W = qlm::qlmid::AccountFailureMembers;
  static constexpr std::string_view name = "WireError";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::exact;
  static constexpr auto fields = std::tuple{field("details", &W::details)};
};
