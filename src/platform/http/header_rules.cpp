/*
 * Checks header names and values byte by byte and looks up a reply's header by name.
 */
#include "platform/http/header_rules.hpp"

#include <algorithm>
#include <cstring>

#include "platform/http/http_client.hpp"

namespace qlm::platform {
namespace {

bool is_token_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
    return true;
  }
  // strchr also finds the terminating zero of its list, so a zero byte needs its own refusal.
  return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

}  // namespace

bool is_valid_header_name(std::string_view name) noexcept {
  return !name.empty() && std::ranges::all_of(name, is_token_char);
}

bool is_valid_header_value(std::string_view value) noexcept {
  return std::ranges::none_of(value, [](char c) {
    // Without the cast, bytes from 0x80 up would count as control bytes where char is signed.
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t') || byte == 0x7F;
  });
}

std::optional<std::string_view> HttpResponse::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (ascii_iequals(key, name)) {
      return std::string_view(value);
    }
  }
  return std::nullopt;
}

}  // namespace qlm::platform
