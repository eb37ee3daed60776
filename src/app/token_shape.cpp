#include "app/token_shape.hpp"

#include <algorithm>

namespace qlm::app {

bool is_prefixed_token(std::string_view token, std::string_view prefix) noexcept {
  if (token.size() != prefix.size() + token_body_length || !token.starts_with(prefix)) {
    return false;
  }
  return std::ranges::all_of(token.substr(prefix.size()), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

bool is_service_token(std::string_view text) noexcept {
  return std::ranges::any_of(token_prefix::all,
                             [&](std::string_view p) { return is_prefixed_token(text, p); });
}

}  // namespace qlm::app
