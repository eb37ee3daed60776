#pragma once
// One request of the social and in-game-name calls with the module session's access token: built,
// sent through the caller's client with the caller's limits, its secrets wiped, and a transport
// failure sorted into the code and status both services' callers answer with.
#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "game_modules/module_error.hpp"
#include "platform/http/bearer_value.hpp"
#include "platform/http/http_client.hpp"

namespace qlm::game_modules {

using platform::bearer_value;

struct BearerRequest {
  platform::HttpMethod method = platform::HttpMethod::Get;
  std::string url;
  std::string_view access_token;
  // Sent as "application/json" when present.
  std::optional<std::string_view> json_body;
  // This request's own limits, in place of the client's.
  std::optional<std::chrono::milliseconds> total_timeout;
  std::optional<std::size_t> body_limit;
};

// The reply of any status, or the transport's failure: no answer (SERVER_UNAVAILABLE, 0), a body
// that could not be read (SERVER_UNAVAILABLE with the status) or one over the limit
// (INVALID_RESPONSE with the status).
[[nodiscard]] std::expected<platform::HttpResponse, ModuleError> send_bearer_request(
    const platform::HttpClient& client, const BearerRequest& request);

}  // namespace qlm::game_modules
