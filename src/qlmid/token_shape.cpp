#include "qlmid/token_shape.hpp"

#include <algorithm>

namespace qlm::qlmid {

bool is_prefixed_token(std::string_view token, std::string_view prefix) noexcept {
  if (token.size() != prefix.size() + token_body_length || !token.starts_with(prefix)) {
    return false;
  }
  return std::ranges::all_of(token.substr(prefix.size()), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

}  // namespace qlm::qlmid
