#pragma once
// The header rules both forms of the transport apply before anything is sent.
#include <string_view>

#include "platform/ascii_case.hpp"

namespace qlm::platform {

// A header name is a non-empty HTTP token.
bool is_valid_header_name(std::string_view name) noexcept;

}  // namespace qlm::platform
