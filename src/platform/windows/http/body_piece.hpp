#pragma once
// The body of a reply, read piece by piece as it arrives.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>

#include "platform/http/http_client.hpp"
#include "platform/windows/http/exchange.hpp"

namespace qlm::platform::windows::winhttp {

// Reads the next piece of the body into the buffer: 0 at its end. The piece is what has arrived,
// never more: a WinHTTP read may wait until it has filled the whole buffer (Wine's does), which
// would hold back what came before a stall until the sender goes on, so each read first waits
// for some of the body and then asks for no more than is there.
[[nodiscard]] std::expected<std::size_t, HttpError> read_piece(Exchange& exchange,
                                                               std::span<std::uint8_t> buffer,
                                                               const std::function<bool()>* stop);

}  // namespace qlm::platform::windows::winhttp
