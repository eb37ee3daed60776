#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "qlmid/account_error.hpp"
#include "qlmid/account_request.hpp"

namespace qlm::qlmid {

// The body of an error reply as the client reads it.
struct WireError {
  std::optional<std::string> code;
  std::optional<nlohmann::json> details;  // an object
};

// None when the body is not one JSON object (or [code, details] array) of that shape.
std::optional<WireError> read_wire_error(std::string_view body);

// The error for a reply whose status lies outside 200 to 299. Never fails.
AccountError map_account_error_response(const AccountResponse& response);

}  // namespace qlm::qlmid
