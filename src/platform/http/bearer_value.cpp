/*
 * Joins the fixed prefix and a token; a 10-byte token reserves 17 bytes, so neither append
 * reallocates.
 */
#include "platform/http/bearer_value.hpp"

namespace qlm::platform {

std::string bearer_value(std::string_view token) {
  constexpr std::string_view prefix = "Bearer ";
  std::string value;
  value.reserve(prefix.size() + token.size());
  value.append(prefix);
  value.append(token);
  return value;
}

}  // namespace qlm::platform
