#pragma once
// A command call's body as a backend receives it from the page: raw bytes, or a JSON object of
// arguments (an empty body means no arguments).
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "framework/invocation.hpp"

namespace qlm::fw {

// Bodies above this are refused before they are read as arguments.
inline constexpr std::size_t kMaxCallBody = 4 * 1024 * 1024;

// Fills `inv.args` or `inv.bytes_payload`; the error is the text the page gets back.
[[nodiscard]] std::expected<void, std::string> read_call_body(Invocation& inv, std::string_view content_type,
                                                              const std::string& body);

}  // namespace qlm::fw
