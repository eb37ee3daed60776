#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app/record_codec.hpp"
#include "qlmid/account_error.hpp"
#include "qlmid/account_request.hpp"

namespace qlm::qlmid {

// The body of an error reply as the client reads it; its details as sent, before their texts
// are checked.
struct WireError {
  std::optional<std::string> code;
  std::optional<AccountErrorDetails> details;  // an object
};

// None when the body is not one JSON object (or [code, details] array) of that shape.
std::optional<WireError> read_wire_error(std::string_view body);

// The error for a reply whose status lies outside 200 to 299. Never fails.
AccountError map_account_error_response(const AccountResponse& response);

}  // namespace qlm::qlmid

template <>
struct qlm::app::RecordForm<qlm::qlmid::WireError> {
  using W = qlm::qlmid::WireError;
  static constexpr std::string_view name = "WireError";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::exact;
  static constexpr auto fields = std::tuple{field("code", &W::code), field("details", &W::details)};
};
