#pragma once
// The header rules both forms of the transport apply before anything is sent.
#include <string_view>

namespace qlm::platform {

bool ascii_iequals(std::string_view a, std::string_view b) noexcept;
// A header name is a non-empty HTTP token.
bool is_valid_header_name(std::string_view name) noexcept;

}  // namespace qlm::platform
