#pragma once
// The reply head of a request: its status, headers and declared body length.
#include <expected>

#include "platform/http/http_client.hpp"
#include "platform/windows/http/exchange.hpp"

namespace qlm::platform::windows::winhttp {

// Reads the head WinHTTP has received into `exchange.response`.
[[nodiscard]] std::expected<void, HttpError> read_head(Exchange& exchange);

}  // namespace qlm::platform::windows::winhttp
