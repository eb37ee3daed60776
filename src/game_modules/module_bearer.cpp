/*
 * Builds one request around the caller's token and sends it once, with no retry. A reply of any
 * HTTP status counts as success here; judging it is left to the caller.
 */
#include "game_modules/module_bearer.hpp"

#include "game_modules/module_http.hpp"
#include "platform/credentials/secret_text.hpp"

namespace qlm::game_modules {

[[nodiscard]] std::expected<platform::HttpResponse, ModuleError> send_bearer_request(
    const platform::HttpClient& client, const BearerRequest& bearer) {
  platform::HttpRequest request;
  request.method = bearer.method;
  request.url = bearer.url;
  request.total_timeout = bearer.total_timeout;
  request.body_limit = bearer.body_limit;
  // Room for the most headers ever added, so the vector never moves the bearer value to new
  // storage.
  request.headers.reserve(3);
  request.headers.push_back({"Accept", "application/json"});
  request.headers.push_back({"Authorization", bearer_value(bearer.access_token), true});
  if (bearer.json_body) {
    request.headers.push_back({"Content-Type", "application/json"});
    request.body = *bearer.json_body;
  }
  auto sent = client.send(request);
  // Runs before either outcome is looked at, so the token's copy is wiped after failures too; the
  // flag set above selects it.
  for (auto& header : request.headers)
    if (header.sensitive) platform::wipe_string(header.value);
  if (!sent) {
    const auto status = status_u16(sent.error().status);
    if (sent.error().kind == platform::HttpFailureKind::BodyTooLarge) {
      return module_failure(module_code::invalid_response, status);
    }
    return module_failure(module_code::server_unavailable,
                          sent.error().kind == platform::HttpFailureKind::BodyRead ? status : 0);
  }
  return std::move(*sent);
}

}  // namespace qlm::game_modules
