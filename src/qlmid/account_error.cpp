#include "qlmid/account_error.hpp"

#include <algorithm>

namespace qlm::qlmid {

bool AccountErrorDetails::empty() const noexcept { return app::all_fields_absent(*this); }

std::string sanitize_error_code(std::string_view code) {
  const bool well_formed = !code.empty() && code.size() <= 64 && std::ranges::all_of(code, [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
  return well_formed ? std::string(code) : std::string("UNKNOWN");
}

AccountError account_error_with_details(std::string_view code, std::uint16_t status,
                                        const AccountErrorDetails& details) {
  AccountError error{{sanitize_error_code(code), status}, std::nullopt};
  if (!details.empty()) {
    error.details = details;
  }
  return error;
}

AccountError account_error_from_message(std::string_view code) {
  return AccountError{{std::string(code), 0}, std::nullopt};
}

AccountError bad_response_error() { return account_error_from_message(client_code::bad_response); }

nlohmann::ordered_json serialize_account_error(const AccountError& error) {
  return app::to_json_value(error).value_or(nlohmann::ordered_json::object());
}

}  // namespace qlm::qlmid
